/*
 * Runs a loopback CSO nameserver. The constructor binds a listener and starts serve on its own
 * thread, which accepts clients and gives each one a converse thread. Each conversation reads
 * lines, logs them under mutex_ and, unless silent, sends replyTo's answer through send, which
 * splits it as splitReplies set. mutex_ guards lines_, open_ and talks_, which serve and the
 * conversations share with the destructor.
 */
#include "tests/support/CsoPeer.h"

#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

namespace {

std::string lower(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The Field="value" terms of a query line; a value runs to its closing quote.
std::vector<std::pair<std::string, std::string>> termsOf(const std::string &line) {
    std::vector<std::pair<std::string, std::string>> terms;
    std::size_t at = line.find(' ');
    while (at != std::string::npos) {
        const std::size_t key = line.find_first_not_of(' ', at);
        const std::size_t equals = key == std::string::npos ? key : line.find('=', key);
        if (equals == std::string::npos || equals + 1 >= line.size() || line[equals + 1] != '"')
            break;
        const std::size_t close = line.find('"', equals + 2);
        if (close == std::string::npos)
            break;
        terms.emplace_back(lower(line.substr(key, equals - key)),
                           lower(line.substr(equals + 2, close - equals - 2)));
        at = close + 1;
    }
    return terms;
}

// Each term needs some field whose name equals its key and whose value contains its value, case
// aside. An empty term list gives true, but replyTo never asks with one.
bool matches(const CsoEntry &entry, const std::vector<std::pair<std::string, std::string>> &terms) {
    return std::all_of(terms.begin(), terms.end(), [&](const auto &term) {
        return std::any_of(entry.begin(), entry.end(), [&](const auto &field) {
            return lower(field.first) == term.first &&
                   lower(field.second).find(term.second) != std::string::npos;
        });
    });
}

// One byte per recv, so nothing past the line feed is taken from the socket. A last line with no
// feed is still returned; false comes only when the connection ends with nothing read.
bool readLine(int s, std::string &line) {
    line.clear();
    char c;
    while (::recv(s, &c, 1, 0) == 1) {
        line += c;
        if (c == '\n')
            return true;
    }
    return !line.empty();
}

} // namespace

CsoPeer::CsoPeer(std::vector<CsoEntry> directory)
    : directory_(std::move(directory)) {
    const LoopbackSocket bound = BindLoopback(8);
    listener_ = bound.socket;
    port_ = bound.port;
    thread_ = std::thread([this] { serve(); });
}

// The acceptor is joined first, so no conversation can join talks_ or open_ after they are walked
// below.
CsoPeer::~CsoPeer() {
    stopping_ = true;
    thread_.join();
    {
        // Wakes conversations that wait for a client that never goes on.
        std::lock_guard lock(mutex_);
        for (int s : open_)
            ::shutdown(s, SHUT_RDWR);
    }
    for (auto &t : talks_)
        t.join();
    ::close(listener_);
}

void CsoPeer::splitReplies(std::size_t at, int pauseMs) {
    splitPauseMs_ = pauseMs;
    splitAt_ = at;
}

std::vector<std::string> CsoPeer::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// The command ends at the first CR or LF, so an empty line has the verb "" and gets 598. A query
// with no readable terms matches nothing and gets 501. With %13s a field "name" of entry 1 becomes
// "-200:1:" followed by nine blanks and "name: ".
std::string CsoPeer::replyTo(const std::string &line) const {
    std::string command = line.substr(0, line.find_first_of("\r\n"));
    const std::string verb = lower(command.substr(0, command.find(' ')));
    if (verb == "quit")
        return "200:Bye!\r\n";
    if (verb != "query")
        return "598::command not recognized.\r\n";
    const auto terms = termsOf(command);
    std::string entries;
    int count = 0;
    for (const CsoEntry &entry : directory_) {
        if (terms.empty() || !matches(entry, terms))
            continue;
        ++count;
        for (const auto &[field, value] : entry) {
            char prefix[64];
            std::snprintf(prefix, sizeof prefix, "-200:%d:%13s: ", count, field.c_str());
            entries += prefix + value + "\r\n";
        }
    }
    if (count == 0)
        return "501:No matches to your query.\r\n";
    return "102:There were " + std::to_string(count) + " matches to your request.\r\n" + entries +
           "200:Ok.\r\n";
}

void CsoPeer::serve() {
    pollfd p{listener_, POLLIN, 0};
    while (!stopping_) {
        // The 20 ms timeout bounds how long the destructor's join waits for stopping_ to be seen.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0)
            continue;
        // TCP_NODELAY lets the first half of a split reply leave before the pause.
        const int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++connections_;
        std::lock_guard lock(mutex_);
        open_.push_back(s);
        talks_.emplace_back([this, s] { converse(s); });
    }
}

void CsoPeer::converse(int s) {
    std::string line;
    bool quit = false;
    while (!quit && readLine(s, line)) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        }
        // Silent mode still logs each line.
        if (silent_)
            continue;
        send(s, replyTo(line));
        quit = lower(line.substr(0, 4)) == "quit";
    }
    // A connection counts as closed by the client only when reading ended without a quit and not
    // during shutdown.
    if (!quit && !stopping_)
        ++closedByClient_;
    // s leaves open_ before it is closed, so the destructor never shuts down a closed or reused
    // descriptor.
    std::lock_guard lock(mutex_);
    open_.erase(std::find(open_.begin(), open_.end(), s));
    ::close(s);
}

void CsoPeer::send(int s, const std::string &reply) {
    // at is clamped to the reply's length: with at 3, "200:Bye!\r\n" goes out as "200", the pause,
    // then ":Bye!\r\n".
    const std::size_t at = std::min(splitAt_.load(), reply.size());
    if (at == 0) {
        SendAll(s, reply);
        return;
    }
    SendAll(s, reply.substr(0, at));
    std::this_thread::sleep_for(std::chrono::milliseconds(splitPauseMs_.load()));
    SendAll(s, reply.substr(at));
}
