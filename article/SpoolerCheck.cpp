#include "article/SpoolerCheck.h"

#include "platform/UiSeams.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <cups/cups.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> limitMs{kSpoolerTimeLimit.count()};

// Ends a wait that has lasted the connection's time limit instead of waiting on.
int giveUp(http_t *, void *) {
    return 0;
}

// Where the spooler is. The back end keeps these per thread, so they are read on the thread
// that asks and handed to the one that does the asking.
struct Spooler {
    std::string server;
    int port;
    http_encryption_t encryption;
};

// The question itself, on a thread of its own. Each of its waits has the limit, but there
// may be several of them (the connect, the reply, a reconnect the back end makes by itself,
// a reply that trickles in a byte at a time), so only the caller's deadline bounds the whole.
SpoolerAnswer ask(const Spooler &spooler, std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    const auto used = [&] { return Clock::now() - start; };
    http_t *http = httpConnect2(spooler.server.c_str(), spooler.port, nullptr, AF_UNSPEC,
                                spooler.encryption, 1, static_cast<int>(limit.count()), nullptr);
    if (!http)
        return used() >= limit ? SpoolerAnswer::Silent : SpoolerAnswer::Unreachable;
    httpSetTimeout(http, std::chrono::duration<double>(limit).count(), giveUp, nullptr);
    // Any reply will do, "there is no default queue" included.
    ipp_t *response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const bool answered = response != nullptr;
    ippDelete(response);
    httpClose(http);
    if (answered)
        return SpoolerAnswer::Answered;
    return used() >= limit ? SpoolerAnswer::Silent : SpoolerAnswer::Unreachable;
}

// What the asking thread leaves for the caller, who may have stopped waiting for it.
struct Outcome {
    std::mutex lock;
    std::condition_variable ready;
    std::optional<SpoolerAnswer> answer;
};

} // namespace

SpoolerAnswer CheckSpooler(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    auto outcome = std::make_shared<Outcome>();
    Spooler spooler{cupsServer(), ippPort(), cupsEncryption()};
    try {
        // Left to end by itself when the deadline comes first: its own waits are bounded,
        // and it holds nothing of the caller's.
        std::thread([outcome, spooler = std::move(spooler), limit] {
            const SpoolerAnswer answer = ask(spooler, limit);
            const std::lock_guard<std::mutex> hold(outcome->lock);
            outcome->answer = answer;
            outcome->ready.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        // Asking on this thread could hold it past the limit; nothing is printed instead.
        return SpoolerAnswer::Silent;
    }
    std::unique_lock<std::mutex> hold(outcome->lock);
    if (!outcome->ready.wait_until(hold, deadline, [&] { return outcome->answer.has_value(); }))
        return SpoolerAnswer::Silent;
    return *outcome->answer;
}

bool SpoolerAnswers(QWidget *owner) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const SpoolerAnswer answer = CheckSpooler(SpoolerTimeLimit());
    QApplication::restoreOverrideCursor();
    if (answer != SpoolerAnswer::Silent)
        return true;
    ShowMessageBox(owner ? owner->window() : nullptr,
                   QStringLiteral("The print spooler does not answer"), QMessageBox::Warning);
    return false;
}

std::chrono::milliseconds SpoolerTimeLimit() {
    return std::chrono::milliseconds(limitMs.load());
}

void SetSpoolerTimeLimit(std::chrono::milliseconds limit) {
    limitMs = limit.count();
}
