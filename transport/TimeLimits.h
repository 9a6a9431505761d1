#pragma once

// Every wait of a transfer has an end. A connect that has not completed within the connect
// limit ends as a failed open; a transfer that receives nothing for the receive limit ends
// as one that broke off (what arrived stays stored). Without them a server that accepts and
// never answers would hold a connection slot for good.

#include <chrono>

constexpr std::chrono::milliseconds kConnectTimeLimit{30'000};
constexpr std::chrono::milliseconds kReceiveTimeLimit{60'000};

struct TransferTimeLimits {
    std::chrono::milliseconds connect = kConnectTimeLimit;
    std::chrono::milliseconds receive = kReceiveTimeLimit;
};

// The limits in force: the two above unless a test has set its own.
TransferTimeLimits CurrentTimeLimits();

// Tests shorten the limits rather than wait half a minute for them.
void SetTimeLimits(TransferTimeLimits limits);
