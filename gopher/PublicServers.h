#pragma once

// Well-known public Gopher servers, offered to a person who has no server yet. Built in, not
// fetched: the first run must not depend on a list from the network.

#include <array>

struct PublicServer {
    const char *name; // as the server list keeps it
    const char *about;
};

inline constexpr std::array<PublicServer, 6> kPublicServers = {{
    {"gopher.floodgap.com", "Floodgap: Veronica-2 search, news, weather"},
    {"gopher.quux.org", "Quux.org: archives of the early Gopher world"},
    {"sdf.org", "SDF Public Access UNIX System: member gopherholes"},
    {"gopherpedia.com", "Gopherpedia: the Wikipedia over Gopher"},
    {"tilde.team", "tilde.team: a community's gopherholes"},
    {"bitreich.org", "Bitreich: software and gopher services"},
}};
