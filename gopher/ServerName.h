#pragma once

// A server as the user names it: a host, optionally with a port ("host:port", or
// "[address]:port" for an IPv6 address). Many Gopher servers do not run on port 70.

#include <string>
#include <string_view>

struct ServerName {
    std::string host;
    std::string port; // decimal text, "70" when the name carries none
};

ServerName SplitServerName(std::string_view name);
