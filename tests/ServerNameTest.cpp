#include "gopher/ServerName.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// A TLS server is named as its URL is; the name reads back as the same server.
TEST(ServerNameTest, AGophersNameIsATlsServer) {
    const struct {
        const char *name, *host, *port;
        bool tls;
        const char *listed;
    } cases[] = {
        {"gophers://gopher.example", "gopher.example", "70", true, "gophers://gopher.example"},
        {"GOPHERS://h:7443/", "h", "7443", true, "gophers://h:7443"},
        {"gophers://[::1]:7443", "::1", "7443", true, "gophers://[::1]:7443"},
        {"gopher://h:71", "h", "71", false, "h:71"},
        {"h:71", "h", "71", false, "h:71"},
    };
    for (const auto &c : cases) {
        const ServerName s = SplitServerName(c.name);
        EXPECT_EQ(s.host, c.host) << c.name;
        EXPECT_EQ(s.port, c.port) << c.name;
        EXPECT_EQ(s.tls, c.tls) << c.name;
        EXPECT_EQ(ServerListName(s.host, s.port, s.tls), c.listed) << c.name;
    }
}

// Status texts name a server as a person would type it: the default port is left out, and
// the label reads back as the same server.
TEST(ServerNameTest, StatusTextsNameTheServerWithAPortOtherThan70) {
    struct Case {
        const char *host, *port, *label;
    };
    const Case cases[] = {
        {"gopher.example", "70", "gopher.example"},
        {"gopher.example", "", "gopher.example"},
        {"gopher.example", "7070", "gopher.example:7070"},
        {"127.0.0.1", "070", "127.0.0.1"},
        {"::1", "7070", "[::1]:7070"},
        {"::1", "70", "::1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ServerLabel(c.host, c.port), c.label) << c.host << " " << c.port;
        const ServerName back = SplitServerName(c.label);
        EXPECT_EQ(back.host, c.host) << c.label;
        EXPECT_EQ(std::atoi(back.port.c_str()), *c.port ? std::atoi(c.port) : 70) << c.label;
    }
    EXPECT_EQ(OpenFailureText(-1, "x.invalid", "70"), "Host x.invalid not found");
    EXPECT_EQ(OpenFailureText(-3, "h", "71"), "Cannot connect to h:71");
    EXPECT_EQ(OpenFailureText(-2, "h", "70"), "Cannot connect to h");
}

} // namespace
