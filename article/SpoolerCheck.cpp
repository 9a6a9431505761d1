#include "article/SpoolerCheck.h"

#include "shell/UiSeams.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <cups/cups.h>

#include <atomic>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> limitMs{kSpoolerTimeLimit.count()};

// Ends a wait that has lasted the connection's time limit instead of waiting on.
int giveUp(http_t *, void *) {
    return 0;
}

} // namespace

SpoolerAnswer CheckSpooler(std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    const auto used = [&] { return Clock::now() - start; };
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                static_cast<int>(limit.count()), nullptr);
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
