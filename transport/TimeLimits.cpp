#include "transport/TimeLimits.h"

#include <atomic>

namespace {

// Read by every job's waits while a test may set them, hence atomics.
std::atomic<long long> connectLimitMs{kConnectTimeLimit.count()};
std::atomic<long long> receiveLimitMs{kReceiveTimeLimit.count()};

} // namespace

TransferTimeLimits CurrentTimeLimits() {
    return {std::chrono::milliseconds(connectLimitMs.load()),
            std::chrono::milliseconds(receiveLimitMs.load())};
}

void SetTimeLimits(TransferTimeLimits limits) {
    connectLimitMs = limits.connect.count();
    receiveLimitMs = limits.receive.count();
}
