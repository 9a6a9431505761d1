// Times our fetch routines against curl on the same large replies from a local gophernicus.
// Ours run exactly as a job runs them: on a job thread, reporting progress to a window whose
// thread serves messages meanwhile. curl is timed as a whole process, start-up included.

#include "bench/BenchData.h"
#include "tests/support/GopherServer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/SocketOps.h"

#include <QCoreApplication>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// posix_spawnp below hands this environment to curl.
extern char **environ;

namespace {

using bench::checkStored;
using bench::makeBinary;
using bench::makeText;

using Clock = std::chrono::steady_clock;
using FetchRoutine = int (*)(const WindowHandle &, int, const char *, const char *);

// 50 MiB of binary and 20 MiB of text; kGoal applies to each case's ours/curl ratio separately.
constexpr std::size_t kBinarySize = 50u * 1024 * 1024;
constexpr std::size_t kTextSize = 20u * 1024 * 1024;
constexpr double kGoal = 2.0;

struct OurRun {
    double seconds;
    int result;
    // How many status texts the window received during the run, and the last one, or empty when
    // there was none.
    std::size_t statusMessages;
    std::string lastStatus;
};

OurRun runOurs(FetchRoutine routine, int port, const char *selector, const char *path) {
    std::filesystem::remove(path);
    StatusWindow window;
    int result = 1;
    const auto start = Clock::now();
    Clock::time_point end;
    RunJobServingMessages([&] {
        const int slot = NetGetConnection();
        // When the connection does not open, the routine never runs and result stays 1, which
        // differs from every expected result; the slot is released either way.
        if (NetOpenConnection(slot, port, "127.0.0.1") == 0)
            result = routine(window.handle(), slot, selector, path);
        NetReleaseConnection(slot);
        end = Clock::now(); // the job is done; the window showing its last text is not timed
    });
    const double seconds = std::chrono::duration<double>(end - start).count();
    const auto texts = window.statusTexts();
    return {seconds, result, texts.size(), texts.empty() ? std::string() : texts.back()};
}

// The whole curl process; a negative time when it did not exit cleanly.
double runCurl(const std::string &url, const char *path) {
    std::filesystem::remove(path);
    const char *argv[] = {"curl", "-s", "-o", path, url.c_str(), nullptr};
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char *const *>(argv), environ))
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

struct Case {
    const char *name;
    FetchRoutine routine;
    const char *selector;
    char curlType;
    int expectedResult; // gophernicus ends a text file without a dot line
    const std::string *expected;
    // Filled by main after the warm-up and read by printMedians, which also uses name and
    // expected.
    std::vector<double> ours;
    std::vector<double> curl;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    if (!GopherServer::available()) {
        std::fprintf(stderr, "%s is not installed (Debian package gophernicus)\n",
                     GopherServer::kProgram);
        return 1;
    }
    GopherServer server;
    const std::string binary = makeBinary(kBinarySize);
    const std::string text = makeText(kTextSize);
    server.addFile("big.bin", binary);
    server.addFile("big.txt", text);
    TempDir work; // the fetched files land here

    const std::string base = "gopher://127.0.0.1:" + std::to_string(server.port()) + "/";
    std::vector<Case> cases = {
        {"binary 50 MB", NetFetchBinary, "/big.bin", '9', 0, &binary, {}, {}},
        {"text 20 MB", NetFetchText, "/big.txt", '0', -4, &text, {}, {}},
    };

    std::printf("gophernicus on 127.0.0.1:%d, %d timed runs each after one warm-up\n",
                server.port(), runs);
    bool correct = true;
    // Run 0 warms up the server and the file cache; its times are printed but not kept.
    for (int run = 0; run <= runs; ++run) {
        for (Case &c : cases) {
            const OurRun ours = runOurs(c.routine, server.port(), c.selector, "ours.out");
            // Starts as checkStored's description of the stored file, empty when it matches; every
            // further problem is appended to it.
            std::string problem = checkStored("ours.out", *c.expected);
            // Must match exactly, trailing space included, e.g. "52428800 bytes transferred " for
            // the binary case.
            const std::string finalStatus =
                std::to_string(c.expected->size()) + " bytes transferred ";
            if (ours.result != c.expectedResult)
                problem += " result " + std::to_string(ours.result);
            if (ours.lastStatus != finalStatus)
                problem += " last status '" + ours.lastStatus + "'";

            const double curl = runCurl(base + c.curlType + c.selector, "curl.out");
            std::string curlProblem =
                curl < 0 ? std::string("curl failed") : checkStored("curl.out", *c.expected);

            std::printf("  %-13s run %d: ours %7.3f s (%zu status messages)  curl %7.3f s%s\n",
                        c.name, run, ours.seconds, ours.statusMessages, curl,
                        run == 0 ? "  [warm-up]" : "");
            if (!problem.empty() || !curlProblem.empty()) {
                std::printf("    WRONG: ours: %s  curl: %s\n", problem.c_str(),
                            curlProblem.c_str());
                correct = false;
            }
            if (run > 0) {
                c.ours.push_back(ours.seconds);
                c.curl.push_back(curl);
            }
        }
    }

    // True only when every case's median ratio is within kGoal; the exit code below ignores it and
    // reflects only whether every stored file was right.
    const bool goalMet = bench::printMedians(cases, runs, kGoal);
    std::printf("stored files %s; ratio goal <= %.1f %s\n", correct ? "correct" : "WRONG", kGoal,
                goalMet ? "met" : "MISSED");
    return correct ? 0 : 1;
}
