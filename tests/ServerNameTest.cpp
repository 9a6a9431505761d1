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

} // namespace
