#pragma once

// A print spooler of the test's own: cupsd with its configuration, spool, cache, state and
// logs in a temporary directory, listening on a Unix socket there, with cups-pdf queues
// that turn every job into a PDF file in that directory. cups-pdf reads its settings from
// one fixed place under /etc, so the daemon runs in a mount namespace of its own where that
// file is our copy; nothing outside the temporary directory changes.
//
// CUPS_SERVER is pointed at the socket, so the program under test, and the lpadmin and
// lpstat this fixture runs, talk to this spooler only. Construct it before anything asks
// CUPS for its queues (before QApplication, to be safe): the client library keeps the first
// server it was told. Needs root, as CI and the development machines run.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

class PrivateCups {
public:
    struct Queue {
        std::string name;
        std::string description; // "" for a queue without one
        std::string pageSize;    // the queue's default paper, e.g. "Letter" or "A4"
    };

    struct Job {
        int id = 0;
        std::filesystem::path document; // the file as the spooler received it
        std::filesystem::path pdf;      // what the cups-pdf queue made of it
        std::string title;              // the job's name as the spooler keeps it
    };

    // Starts the daemon; throws std::runtime_error with its log when it does not come up.
    PrivateCups();
    // Stops the daemon by its process id and removes the directory.
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    const std::string &socket() const { return socket_; }

    // Makes `queues` the spooler's queues, in that order, removing all others.
    void setQueues(const std::vector<Queue> &queues);

    // Waits (up to a minute) until no job is pending, and returns every job completed so
    // far, oldest first. Throws when a job does not finish in time or its PDF is missing.
    std::vector<Job> completedJobs();
    // Jobs the spooler knows in any state: pending, held, completed or cancelled.
    int jobCount();

private:
    std::string run(const std::vector<std::string> &argv, bool check = true);
    std::string log() const;

    std::filesystem::path root_;
    std::string socket_;
    pid_t daemon_ = -1;
    std::vector<std::string> queues_;
};

// Runs a program and returns what it wrote to stdout; throws when it fails.
std::string RunProgram(const std::vector<std::string> &argv);
