#pragma once

// A server as the user names it: a host, optionally with a port ("host:port", or
// "[address]:port" for an IPv6 address). Many Gopher servers do not run on port 70. A server
// that speaks TLS is named "gophers://host[:port]", its port 70 as well unless given.

#include <string>
#include <string_view>

struct ServerName {
    std::string host;
    std::string port; // decimal text, "70" when the name carries none
    bool tls = false;
};

ServerName SplitServerName(std::string_view name);

// The name of a server in the list: ServerLabel, behind "gophers://" for a TLS server.
std::string ServerListName(std::string_view host, std::string_view port, bool tls);

// The server as status texts name it: the host, followed by ":port" unless the port is the
// default 70 (an IPv6 address is then bracketed). `port` is an item's port text.
std::string ServerLabel(std::string_view host, std::string_view port);

// `format` with its one %s replaced by ServerLabel: "Cannot connect to %s", say.
std::string ServerStatusText(const char *format, std::string_view host, std::string_view port);

// "Host %s not found" for an open that found no address (-1), else "Cannot connect to %s".
std::string OpenFailureText(int openResult, std::string_view host, std::string_view port);
