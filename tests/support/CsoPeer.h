#pragma once

// A loopback CSO nameserver for the tests: no packaged server speaks the protocol. It
// answers as a real one does: an empty line with "598::command not recognized.", a "query"
// with "102:There were N matches to your request.", one "-200:N:   field: value" line per
// field of each matching entry and "200:Ok.", or "501:No matches to your query."; "quit"
// with "200:Bye!", after which it closes. On cue it splits its replies across two sends
// with a pause in between, or stays silent.
//
// A query term Field="value" matches an entry whose field holds the value, in any case;
// every term of a query must match.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using CsoEntry = std::vector<std::pair<std::string, std::string>>; // field name, value

class CsoPeer {
public:
    explicit CsoPeer(std::vector<CsoEntry> directory);
    ~CsoPeer();
    CsoPeer(const CsoPeer &) = delete;
    CsoPeer &operator=(const CsoPeer &) = delete;

    int port() const { return port_; }

    // Every reply from now on goes out in two sends: the first `at` bytes, a pause of
    // `pauseMs`, then the rest.
    void splitReplies(std::size_t at, int pauseMs);
    // From now on the peer reads what comes and answers nothing.
    void fallSilent() { silent_ = true; }

    // Every line received so far, with its line end, in order.
    std::vector<std::string> lines() const;
    // Connections accepted so far, and how many of them the client has closed.
    int connections() const { return connections_; }
    int closedByClient() const { return closedByClient_; }

    // The reply to one command line, as sent when not silent.
    std::string replyTo(const std::string &line) const;

private:
    void serve();
    void converse(int s);
    void send(int s, const std::string &reply);

    std::vector<CsoEntry> directory_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> silent_{false};
    std::atomic<std::size_t> splitAt_{0};
    std::atomic<int> splitPauseMs_{0};
    std::atomic<int> connections_{0};
    std::atomic<int> closedByClient_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<int> open_;
    std::vector<std::thread> talks_;
    std::thread thread_;
};
