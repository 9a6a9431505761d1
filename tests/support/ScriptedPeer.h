#pragma once

// A loopback server that plays a fixed script to one client: exact chunks with pauses in
// between, so the client's receives see the boundaries the test wants; then a close, a
// reset, or a stall. For what a real server will not do on cue.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

struct PeerStep {
    enum Kind { ReadLine, Send, Pause, Close, Reset, AwaitClientClose };
    Kind kind;
    std::string bytes;
    int milliseconds = 0;
};

namespace peer {
inline PeerStep readLine() {
    return {PeerStep::ReadLine, {}, 0};
}
inline PeerStep send(std::string bytes) {
    return {PeerStep::Send, std::move(bytes), 0};
}
inline PeerStep pause(int ms) {
    return {PeerStep::Pause, {}, ms};
}
inline PeerStep close() {
    return {PeerStep::Close, {}, 0};
}
inline PeerStep reset() {
    return {PeerStep::Reset, {}, 0};
}
// Holds the connection open until the client closes it, at most `ms`, keeping what the
// client sends meanwhile (heldBytes()): with nothing before it, a peer that accepts and never
// answers.
inline PeerStep awaitClientClose(int ms) {
    return {PeerStep::AwaitClientClose, {}, ms};
}
} // namespace peer

class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<PeerStep> script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    // Reads the request line, then sends each chunk followed by a pause, then closes.
    static std::vector<PeerStep> chunks(const std::vector<std::string> &pieces, int pauseMs = 40);

    int port() const { return port_; }
    // True once the script has played to its end (the connection is closed by then).
    bool finished() const { return finished_; }
    // How many lines the client has sent so far, while the script plays.
    std::size_t linesSoFar() const { return linesRead_; }
    // Waits for the script to end; returns every line the client sent, in order.
    std::vector<std::string> finish();
    // What the client sent while the connection was held (awaitClientClose); after finish().
    const std::string &heldBytes() const { return held_; }

private:
    void run();
    std::vector<PeerStep> script_;
    std::vector<std::string> lines_;
    std::string held_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> finished_ = false;
    std::atomic<std::size_t> linesRead_ = 0;
};

// A loopback port whose accept queue is full, so the kernel drops further connection
// requests: a connect to it neither completes nor fails until the client gives up.
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort &) = delete;
    UnansweredPort &operator=(const UnansweredPort &) = delete;

    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};
