#pragma once

// The one way a transfer waits on its socket, shared by the plain and the TLS operations:
// poll in short steps, so the slot's close flag is seen within kCloseCheckInterval, until
// the socket is ready or the deadline passes.

#include <chrono>

using SocketClock = std::chrono::steady_clock;

// How often a wait looks at the slot's close flag: a closed window's job lets go of its
// connection within this time.
constexpr std::chrono::milliseconds kCloseCheckInterval{50};

enum class WaitResult { Ready, TimedOut, Abandoned, Failed };

// Waits until the socket is ready for `events` (poll's), the deadline has passed, or the
// window the slot's holder works for has closed. Looks once even when no time is left.
WaitResult WaitForSocket(int slot, int s, short events, SocketClock::time_point deadline);

// What a read or write that must not block gives when it could not go on yet: the caller
// waits for the events it names and tries again.
constexpr int kNotYet = -100;
