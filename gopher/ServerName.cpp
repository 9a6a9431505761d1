#include "gopher/ServerName.h"

#include <algorithm>

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

ServerName SplitServerName(std::string_view name) {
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
    if (colon != std::string_view::npos && name.find(':') == colon &&
        allDigits(name.substr(colon + 1)))
        return {std::string(name.substr(0, colon)), std::string(name.substr(colon + 1))};
    return {std::string(name), "70"};
}

std::string ServerLabel(std::string_view host, std::string_view port) {
    if (port.empty() || port == "70")
        return std::string(host);
    const bool bareIpv6 = host.find(':') != std::string_view::npos;
    std::string label = bareIpv6 ? "[" + std::string(host) + "]" : std::string(host);
    return label + ":" + std::string(port);
}
