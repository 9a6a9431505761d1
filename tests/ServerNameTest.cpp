#include "gopher/ServerName.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerNameTest, APortMayFollowTheHost) {
    struct Case {
        const char *name, *host, *port;
    };
    const Case cases[] = {
        {"gopher.example", "gopher.example", "70"},
        {"gopher.example:7070", "gopher.example", "7070"},
        {"127.0.0.1:70", "127.0.0.1", "70"},
        {"[::1]:7070", "::1", "7070"},
        {"[::1]", "::1", "70"},
        {"::1", "::1", "70"}, // a bare IPv6 address has no port
        {"2001:db8::2", "2001:db8::2", "70"},
        {"host:", "host:", "70"}, // no digits: not a port
        {"host:70x", "host:70x", "70"},
        {"", "", "70"},
    };
    for (const auto &c : cases) {
        const ServerName s = SplitServerName(c.name);
        EXPECT_EQ(s.host, c.host) << c.name;
        EXPECT_EQ(s.port, c.port) << c.name;
    }
}

// The label reads back as the same server, and the usual port is left out.
TEST(ServerNameTest, ALabelNamesThePortOnlyWhenItIsNotTheUsualOne) {
    struct Case {
        const char *host, *port, *label;
    };
    const Case cases[] = {
        {"127.0.0.1", "7081", "127.0.0.1:7081"},
        {"127.0.0.1", "70", "127.0.0.1"},
        {"gopher.example", "", "gopher.example"},
        {"::1", "7070", "[::1]:7070"},
        {"::1", "70", "::1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ServerLabel(c.host, c.port), c.label);
        const ServerName back = SplitServerName(c.label);
        EXPECT_EQ(back.host, c.host) << c.label;
        EXPECT_EQ(back.port, *c.port ? c.port : "70") << c.label;
    }
}

} // namespace
