#pragma once

// Sockets on 127.0.0.1 for the peers the tests play.

#include <string>

// A socket bound to a free port of 127.0.0.1; listening with `backlog` unless that is
// negative (a bound port nobody listens on refuses every connect). Throws when it cannot.
struct LoopbackSocket {
    int socket = -1;
    int port = 0;
};
LoopbackSocket BindLoopback(int backlog);

// Sends all of `bytes`, or as much as the peer takes before it goes.
void SendAll(int s, const std::string &bytes);
