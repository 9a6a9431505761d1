/*
 * Records each message the window receives, and runs jobs on job threads while this thread keeps
 * handling events, so messages a job sends to windows reach them during the test.
 * RunJobServingMessages blocks until the job ends. RunningJob returns at once, and awaitServing
 * then polls for its end. Both end with ServeMessagesFor to drain messages still queued.
 */
#include "tests/support/StatusWindow.h"

#include "platform/Job.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

MsgResult StatusWindow::handleMessage(const ReceivedMessage &message) {
    // The text stays empty for anything but UM_STATUS, and the thread id records which thread
    // handled the message.
    Received r{message.number(), {}, std::this_thread::get_id()};
    DispatchMessage(message, OnMessage(UM_STATUS, [&r](const char *text) { r.text = text; }));
    received.push_back(r);
    return onMessage ? onMessage(message) : 0;
}

std::vector<std::string> StatusWindow::statusTexts() const {
    std::vector<std::string> texts;
    for (const auto &r : received)
        if (r.msg == UM_STATUS.number)
            texts.push_back(r.text);
    return texts;
}

void RunJobServingMessages(const std::function<void()> &job) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    StartJobThread(
        [job, done] {
            job();
            *done = true;
            // Wakes the loop below, which waits for events.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        },
        0);
    // WaitForMoreEvents sleeps until an event comes. The empty queued call, posted after `done` is
    // set, ensures one does, so this check runs again.
    while (!*done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ServeMessagesFor();
}

RunningJob::RunningJob(std::function<void()> body) {
    StartJobThread(
        [body = std::move(body), done = done_] {
            body();
            *done = true;
        },
        0);
}

bool RunningJob::awaitServing(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!finished() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // What the job sent last may still be on its way.
    if (finished())
        ServeMessagesFor();
    return finished();
}

void ServeMessagesFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
