#pragma once

// A window that keeps what it was sent, and a way to run a job while the window thread
// goes on serving messages, as it does in the program.

#include "platform/Messages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class StatusWindow : public MessageTarget {
public:
    struct Received {
        int msg;
        std::string text; // UM_STATUS only
        std::thread::id thread;
    };

    MsgResult handleMessage(const ReceivedMessage &message) override;

    std::vector<Received> received;
    std::vector<std::string> statusTexts() const;
    std::function<MsgResult(const ReceivedMessage &)> onMessage;
};

// Serves the window thread's messages for a while: long enough for status texts that are
// held back to reach their windows.
void ServeMessagesFor(int milliseconds = 60);

// Runs `job` on a job thread and serves the window thread's messages until it has ended
// and everything it sent has been handled.
void RunJobServingMessages(const std::function<void()> &job);

// A job started on a job thread that the test does not wait for at once: meanwhile it
// serves messages, closes windows, starts other jobs.
class RunningJob {
public:
    explicit RunningJob(std::function<void()> body);
    bool finished() const { return *done_; }
    // Serves messages until the job has ended or `ms` have passed; whether it ended.
    bool awaitServing(int ms);

private:
    std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
};
