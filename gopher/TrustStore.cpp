/*
 * Keeps the certificate fingerprints the person trusts in kTrustFileName, one "key fingerprint"
 * line per server, and looks them up there. Every public call that reads or writes the file holds
 * trustFileMutex, and readLocked and writeLocked expect the caller to hold it. TrustAlways and
 * ForgetTrust read the whole file, change the list and write it back under a single lock, so two
 * updates cannot drop each other's lines. Keys come from TrustKey.
 */
#include "gopher/TrustStore.h"

#include "platform/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace {

// Job threads read the file while the window thread may be writing it.
std::mutex trustFileMutex;

// Only upper-case hex digits and colons pass, so a line with lower-case hex is skipped when the
// file is read.
bool fingerprintText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == ':';
    });
}

std::vector<TrustEntry> readLocked() {
    std::vector<TrustEntry> entries;
    std::ifstream in(kTrustFileName, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // Dropping a trailing CR makes a file with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t blank = line.find(' ');
        // The key is everything before the first blank and the fingerprint everything after it. A
        // line with no blank, or one that starts with a blank, is skipped.
        if (blank == 0 || blank == std::string::npos)
            continue;
        const std::string fingerprint = line.substr(blank + 1);
        if (fingerprintText(fingerprint))
            entries.push_back({line.substr(0, blank), fingerprint});
    }
    return entries;
}

// Only the person reads which certificates they trust.
bool writeLocked(const std::vector<TrustEntry> &entries) {
    std::string bytes;
    for (const TrustEntry &entry : entries)
        bytes += entry.server + " " + entry.fingerprint + "\n";
    return ReplaceFileWhole(kTrustFileName, bytes, 0600);
}

// A key holds no blank and no line end: a host with one could forge another server's line.
bool validKey(std::string_view server) {
    // The view is built with an explicit length of five so that the NUL is among the characters
    // searched; a plain literal would end before it.
    return !server.empty() &&
           server.find_first_of(std::string_view(" \t\r\n\0", 5)) == std::string_view::npos;
}

} // namespace

std::string TrustKey(std::string_view host, std::string_view port) {
    // Example: port "7070" gives "host:7070". An empty, zero or non-numeric port parses to 0, so
    // the key takes 70. Host "::1" gives "[::1]:70".
    const long number = std::strtol(std::string(port).c_str(), nullptr, 10);
    const std::string h(host);
    const bool ipv6 = h.find(':') != std::string::npos;
    return (ipv6 ? "[" + h + "]" : h) + ":" + std::to_string(number > 0 ? number : 70);
}

std::vector<TrustEntry> ReadTrustFile() {
    const std::lock_guard lock(trustFileMutex);
    return readLocked();
}

std::string TrustedFingerprint(std::string_view server) {
    for (const TrustEntry &entry : ReadTrustFile())
        if (entry.server == server)
            return entry.fingerprint;
    return {};
}

bool TrustAlways(std::string_view server, std::string_view fingerprint) {
    // Bad input is refused before the lock is taken, and the file is left as it was.
    if (!validKey(server) || !fingerprintText(fingerprint))
        return false;
    const std::lock_guard lock(trustFileMutex);
    std::vector<TrustEntry> entries = readLocked();
    // Removing earlier lines for the key before appending keeps one line per server, with the
    // newest last.
    std::erase_if(entries, [&](const TrustEntry &e) { return e.server == server; });
    entries.push_back({std::string(server), std::string(fingerprint)});
    return writeLocked(entries);
}

bool ForgetTrust(std::string_view server) {
    const std::lock_guard lock(trustFileMutex);
    std::vector<TrustEntry> entries = readLocked();
    const auto before = entries.size();
    std::erase_if(entries, [&](const TrustEntry &e) { return e.server == server; });
    // When no line matched, the file is not rewritten and the result is true.
    return entries.size() == before || writeLocked(entries);
}
