#pragma once

// Every reply goes straight into a file; windows are filled from files, never from the
// socket. Each routine works on the connected slot its job holds.

#include "platform/Messaging.h"

#include <atomic>
#include <cstdio>

// The unit of storing, terminator detection and progress.
constexpr int kChunkSize = 512;

// Results of NetFetchText besides 0 and -4.
constexpr int kNoReply = -5;  // nothing came: the time limit ran out, or the server closed
constexpr int kReplyCut = -6; // the time limit ran out or the connection failed part-way

// Sends selector + CR LF and stores the text reply up to its lone-dot line: a "." line
// ends the reply only when the server closes or sends nothing more for about half a
// second after it; a "." line with more after it is text and is stored. 0 when the reply
// ended at a dot line; -4 when the server closed without one (the whole reply is in the
// file) or the file could not be written; kNoReply (an older file of that name stays as it
// was); kReplyCut (what came is in the file). Progress goes to `window` as UM_STATUS.
int NetFetchText(const WindowHandle &window, int slot, const char *selector, const char *path);

// The storing half of NetFetchText, which hands it the first chunk (`length` bytes).
int NetStoreText(const WindowHandle &window, int slot, const char *path, int length,
                 const char *chunk);

// Sends selector + CR LF and writes every byte until the server closes to `target`, a file
// open for writing that the caller closes: 0; kNoReply when not a byte came (the server
// closed, failed or stayed silent for the receive time limit, or the holder's window
// closed); -4 when that happened after some bytes, or a write failed. Progress goes to
// `window` as UM_STATUS.
int NetFetchBinaryInto(const WindowHandle &window, int slot, const char *selector, FILE *target);

// NetFetchBinaryInto a file of that name, which it replaces; -4 also when the file cannot
// be created.
int NetFetchBinary(const WindowHandle &window, int slot, const char *selector, const char *path);

// Sends `text` as it stands and stores the reply of a CSO nameserver: up to and including
// its first line with a code of 200 or more ("102:..." and "-200:1:..." lines continue a
// reply, "200:Ok." or "501:..." ends it; see CsoReplyEnd). The connection stays open for the
// next exchange. 0 when the final line came; kNoReply when not a byte came before the server
// closed or failed, the exchange time limit ran out, or the holder's window closed; -4 when
// that happened after part of the reply, or the file could not be written. What came
// before is in the file either way.
int NetSendAndStore(int slot, const char *text, const char *path);

namespace detail {
// How long the plain exchange waits for more of a reply before it gives up, in ms (the
// receive time limit of TimeLimits.h).
// Tests shorten it.
extern std::atomic<int> exchangeIdleLimitMs;
} // namespace detail
