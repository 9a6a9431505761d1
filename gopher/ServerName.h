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

// The name a person reads for a server: the host alone on the usual port 70, else
// "host:port" ("[address]:port" for an IPv6 address), so that servers on one host differ.
// SplitServerName reads it back.
std::string ServerLabel(std::string_view host, std::string_view port);
