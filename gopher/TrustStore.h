#pragma once

// "tarvel.tls" in the data directory: the certificates the person chose to trust always, one
// line per server, "host:port fingerprint", where the fingerprint is the SHA-256 of the
// certificate as upper-case hex pairs joined by ":". A server that shows another certificate
// than the one kept here is refused until its line is removed.

#include <string>
#include <string_view>
#include <vector>

constexpr const char *kTrustFileName = "tarvel.tls";

struct TrustEntry {
    std::string server; // "host:port", "[address]:port" for IPv6, the port always written
    std::string fingerprint;
};

// The key of a server in the file: its host and port number.
std::string TrustKey(std::string_view host, std::string_view port);

// Every well-formed line, in file order; empty for a missing or unreadable file.
std::vector<TrustEntry> ReadTrustFile();

// The fingerprint kept for `server` (a TrustKey), empty when there is none.
std::string TrustedFingerprint(std::string_view server);

// Keeps `fingerprint` for `server`, in place of any kept before. The file is written whole
// beside the old one and renamed over it; false, with the old file as it was, on failure.
bool TrustAlways(std::string_view server, std::string_view fingerprint);

// Removes the line of `server`; true also when there was none.
bool ForgetTrust(std::string_view server);
