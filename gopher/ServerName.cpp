#include "gopher/ServerName.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool hasPrefixNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // The prefix's characters are compared as they are, and only the text's are folded,
               // so a prefix must be given in lower case.
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

ServerName splitHostAndPort(std::string_view name) {
    // Example: "[::1]:7070" gives host "::1" and port "7070", and "[::1]" gives "::1" with port
    // "70". With no "]", or with anything after it but ":digits", the whole name becomes the host.
    if (name.size() > 1 && name.front() == '[') {
        const std::size_t close = name.find(']');
        if (close != std::string_view::npos) {
            const std::string_view rest = name.substr(close + 1);
            if (rest.empty())
                return {std::string(name.substr(1, close - 1)), "70"};
            if (rest.front() == ':' && allDigits(rest.substr(1)))
                return {std::string(name.substr(1, close - 1)), std::string(rest.substr(1))};
        }
        return {std::string(name), "70"};
    }
    // One colon followed by digits is a port; an address with several colons is a bare
    // IPv6 address without one.
    const std::size_t colon = name.rfind(':');
    // Example: "example.org:7070" splits at the colon. "fe80::1" has two colons and stays whole
    // with port 70. "host:" has an empty tail, which allDigits rejects.
    if (colon != std::string_view::npos && name.find(':') == colon &&
        allDigits(name.substr(colon + 1)))
        return {std::string(name.substr(0, colon)), std::string(name.substr(colon + 1))};
    return {std::string(name), "70"};
}

} // namespace

ServerName SplitServerName(std::string_view name) {
    constexpr std::string_view kTls = "gophers://";
    constexpr std::string_view kPlain = "gopher://";
    const bool tls = hasPrefixNoCase(name, kTls);
    if (tls || hasPrefixNoCase(name, kPlain)) {
        name.remove_prefix(tls ? kTls.size() : kPlain.size());
        // Only one trailing slash goes, and never the name's last remaining character.
        if (name.size() > 1 && name.back() == '/')
            name.remove_suffix(1);
    }
    ServerName server = splitHostAndPort(name);
    server.tls = tls;
    return server;
}

std::string ServerListName(std::string_view host, std::string_view port, bool tls) {
    return (tls ? "gophers://" : "") + ServerLabel(host, port);
}

std::string ServerLabel(std::string_view host, std::string_view port) {
    const std::string portText(port);
    // The port is printed from the parsed number, so "070" counts as the default and is left out,
    // and "07070" shows as ":7070".
    const long number = std::strtol(portText.c_str(), nullptr, 10);
    if (portText.empty() || number == 70)
        return std::string(host);
    const bool bareIpv6 = host.find(':') != std::string_view::npos;
    return (bareIpv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" +
           std::to_string(number);
}

std::string ServerStatusText(const char *format, std::string_view host, std::string_view port) {
    const std::string label = ServerLabel(host, port);
    // A null buffer makes snprintf return the length needed. The string is sized to that length
    // and written with one more byte, so the terminator lands in the string's own end slot. A
    // negative length gives an empty string.
    const int length = std::snprintf(nullptr, 0, format, label.c_str());
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, label.c_str());
    return text;
}

std::string OpenFailureText(int openResult, std::string_view host, std::string_view port) {
    return ServerStatusText(openResult == -1 ? "Host %s not found" : "Cannot connect to %s", host,
                            port);
}
