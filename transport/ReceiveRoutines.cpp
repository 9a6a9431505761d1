#include "transport/ReceiveRoutines.h"

#include "platform/Messages.h"
#include "transport/CsoReplyEnd.h"
#include "transport/LoneDotFilter.h"
#include "transport/SocketOps.h"
#include "transport/TimeLimits.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr std::size_t kFileBuffer = 64 * 1024;

// The running total of one fetch, reported to the window after every chunk.
class Progress {
public:
    explicit Progress(const WindowHandle &window)
        : window_(window) {}

    // The text is "%ld bytes transferred " of the total; put together by hand because it
    // is made for every chunk of a transfer.
    void add(int bytes) {
        total_ += bytes;
        if (!window_)
            return;
        char text[48];
        char *end = std::to_chars(text, text + 24, total_).ptr;
        std::memcpy(end, kSuffix, sizeof kSuffix);
        SendMsg(window_, UM_STATUS, text);
    }

private:
    static constexpr char kSuffix[] = " bytes transferred ";
    const WindowHandle &window_;
    long total_ = 0;
};

// The file a reply is stored in; closed also when a job ends on an exception.
using Target = std::unique_ptr<FILE, int (*)(FILE *)>;

// An existing file of the name is replaced. Null when it cannot be created.
Target createTarget(const char *path, const char *mode) {
    std::remove(path);
    Target f(std::fopen(path, mode), &std::fclose);
    if (f)
        std::setvbuf(f.get(), nullptr, _IOFBF, kFileBuffer);
    return f;
}

// Closes the file; a write that failed (a full disk, say) must not pass for a stored reply.
int closeTarget(Target f, int result) {
    const bool writeFailed = std::ferror(f.get()) != 0;
    if (std::fclose(f.release()) != 0 || writeFailed)
        return -4;
    return result;
}

void sendRequest(int slot, const char *selector) {
    const std::string request = std::string(selector) + "\r\n";
    NetSendText(slot, request.c_str());
    std::this_thread::yield();
}

// Passes a text reply through the lone-dot filter and judges each dot line: one that ends
// what has arrived, followed by a close or by nothing within a short wait, ends the reply;
// one the server sends more after is a line of the text.
class TextReply {
public:
    TextReply(int slot, const LoneDotFilter::Sink &write)
        : slot_(slot)
        , write_(write) {}

    // Stores the chunk (which may be followed by more received into `buffer`); true once
    // the reply has ended at a dot line.
    bool take(const char *data, int length, char *buffer, Progress &progress) {
        std::size_t from = 0;
        while (filter_.feed(data + from, length - from, write_)) {
            from += filter_.endInChunk();
            if (from == static_cast<std::size_t>(length)) {
                if (!NetAwaitData(slot_, kDotLineQuietMs))
                    return true;
                length = NetReceive(slot_, buffer, kChunkSize);
                if (length <= 0)
                    return true; // closed (or failed) right after the dot line
                progress.add(length);
                data = buffer;
                from = 0;
            }
            filter_.resume(write_);
        }
        return false;
    }

    void flushHeldBack() {
        const auto held = filter_.heldBack();
        write_(held.data(), held.size());
    }

private:
    // Long enough for the rest of a reply already on its way, short enough that a server
    // which sends the dot line and holds the connection open is not waited on for long.
    static constexpr int kDotLineQuietMs = 500;

    int slot_;
    const LoneDotFilter::Sink &write_;
    LoneDotFilter filter_;
};

} // namespace

namespace detail {
std::atomic<int> exchangeIdleLimitMs{static_cast<int>(kReceiveTimeLimit.count())};
} // namespace detail

int NetFetchText(const WindowHandle &window, int slot, const char *selector, const char *path) {
    sendRequest(slot, selector);
    char chunk[kChunkSize + 1];
    const int length = NetReceive(slot, chunk, kChunkSize);
    if (length <= 0)
        return kNoReply; // an older file of that name stays as it was
    chunk[length] = '\0';
    return NetStoreText(window, slot, path, length, chunk);
}

int NetStoreText(const WindowHandle &window, int slot, const char *path, int length,
                 const char *chunk) {
    Target f = createTarget(path, "w");
    if (!f)
        return -4;
    const LoneDotFilter::Sink write = [file = f.get()](const char *data, std::size_t n) {
        std::fwrite(data, 1, n, file);
    };
    TextReply reply(slot, write);
    Progress progress(window);
    char buffer[kChunkSize + 1];
    const char *current = chunk;
    int result = 0;
    for (;;) {
        progress.add(length);
        if (reply.take(current, length, buffer, progress))
            break;
        length = NetReceive(slot, buffer, kChunkSize);
        if (length <= 0) {
            // Ended without a dot line: what looked like the start of one is text after all.
            reply.flushHeldBack();
            // Many servers close a text file without a dot line: that is its whole reply.
            result = length == 0 ? -4 : kReplyCut;
            break;
        }
        buffer[length] = '\0';
        current = buffer;
    }
    return closeTarget(std::move(f), result);
}

int NetFetchBinaryInto(const WindowHandle &window, int slot, const char *selector, FILE *target) {
    sendRequest(slot, selector);
    Progress progress(window);
    char chunk[kChunkSize];
    int length;
    bool anything = false;
    while ((length = NetReceive(slot, chunk, kChunkSize)) > 0) {
        anything = true;
        progress.add(length);
        std::fwrite(chunk, 1, length, target);
    }
    if (std::fflush(target) != 0 || std::ferror(target) != 0)
        return -4;
    if (!anything)
        return kNoReply;
    return length < 0 ? -4 : 0;
}

int NetFetchBinary(const WindowHandle &window, int slot, const char *selector, const char *path) {
    Target f = createTarget(path, "w+b");
    if (!f)
        return -4;
    const int result = NetFetchBinaryInto(window, slot, selector, f.get());
    return closeTarget(std::move(f), result);
}

int NetSendAndStore(int slot, const char *text, const char *path) {
    NetSendText(slot, text);
    std::this_thread::yield();
    Target f = createTarget(path, "w");
    if (!f)
        return -4;
    // A reply often comes in several segments, and a short receive is only the end of one
    // of them: the rest would be read as the reply to the next command.
    CsoReplyEnd end;
    char chunk[kChunkSize];
    bool anything = false;
    while (NetAwaitData(slot, detail::exchangeIdleLimitMs.load())) {
        const int length = NetReceive(slot, chunk, kChunkSize);
        if (length <= 0)
            break;
        anything = true;
        const std::size_t at = end.feed({chunk, static_cast<std::size_t>(length)});
        std::fwrite(chunk, 1, end.ended() ? at : static_cast<std::size_t>(length), f.get());
        if (end.ended())
            break;
    }
    return closeTarget(std::move(f), end.ended() ? 0 : anything ? -4 : kNoReply);
}
