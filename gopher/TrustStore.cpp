#include "gopher/TrustStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace {

// Job threads read the file while the window thread may be writing it.
std::mutex trustFileMutex;

bool fingerprintText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == ':';
    });
}

std::vector<TrustEntry> readLocked() {
    std::vector<TrustEntry> entries;
    std::ifstream in(kTrustFileName, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t blank = line.find(' ');
        if (blank == 0 || blank == std::string::npos)
            continue;
        const std::string fingerprint = line.substr(blank + 1);
        if (fingerprintText(fingerprint))
            entries.push_back({line.substr(0, blank), fingerprint});
    }
    return entries;
}

bool writeLocked(const std::vector<TrustEntry> &entries) {
    std::string bytes;
    for (const TrustEntry &entry : entries)
        bytes += entry.server + " " + entry.fingerprint + "\n";
    std::string name = std::string(kTrustFileName) + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    FILE *file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        std::remove(name.c_str());
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool written =
        std::fflush(file) == 0 && std::ferror(file) == 0 && ::fsync(::fileno(file)) == 0;
    if (std::fclose(file) != 0 || !written || std::rename(name.c_str(), kTrustFileName) != 0) {
        std::remove(name.c_str());
        return false;
    }
    return true;
}

// A key holds no blank and no line end: a host with one could forge another server's line.
bool validKey(std::string_view server) {
    return !server.empty() &&
           server.find_first_of(std::string_view(" \t\r\n\0", 5)) == std::string_view::npos;
}

} // namespace

std::string TrustKey(std::string_view host, std::string_view port) {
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
    if (!validKey(server) || !fingerprintText(fingerprint))
        return false;
    const std::lock_guard lock(trustFileMutex);
    std::vector<TrustEntry> entries = readLocked();
    std::erase_if(entries, [&](const TrustEntry &e) { return e.server == server; });
    entries.push_back({std::string(server), std::string(fingerprint)});
    return writeLocked(entries);
}

bool ForgetTrust(std::string_view server) {
    const std::lock_guard lock(trustFileMutex);
    std::vector<TrustEntry> entries = readLocked();
    const auto before = entries.size();
    std::erase_if(entries, [&](const TrustEntry &e) { return e.server == server; });
    return entries.size() == before || writeLocked(entries);
}
