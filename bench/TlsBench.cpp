// Times our fetch routines over TLS against curl with a gophers URL, on the same large
// replies from a local gophernicus behind a TLS terminator. Ours run exactly as a job runs
// them: on a job thread (connect, handshake, fetch, release), reporting progress to a window
// whose thread serves messages meanwhile. curl is timed as a whole process, start-up included.

#include "bench/BenchData.h"
#include "bench/BenchSupport.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TlsGopherServer.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/SocketOps.h"
#include "transport/TlsConnection.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::checkStored;
using bench::Clock;
using bench::makeBinary;
using bench::makeText;
using bench::median;
using bench::seconds;
using bench::timeCommand;
using FetchRoutine = int (*)(const WindowHandle &, int, const char *, const char *);

constexpr std::size_t kBinarySize = 50u * 1024 * 1024;
constexpr std::size_t kTextSize = 20u * 1024 * 1024;
// The ratio of our median time to curl's that the run aims to stay at or below; printMedians
// decides from it whether "met" or "MISSED" is printed.
constexpr double kGoal = 1.2;

// One fetch of ours: its elapsed time, the routine's return value, why connecting or the handshake
// failed, and the last status text the window received.
struct OurRun {
    double seconds;
    int result;
    std::string failure; // of the handshake
    std::string lastStatus;
};

OurRun runOurs(FetchRoutine routine, int port, const char *selector, const char *path) {
    // A file left by the previous run must not pass checkStored when this fetch writes nothing.
    std::filesystem::remove(path);
    StatusWindow window;
    // The result stays 1 when the connection or handshake fails, so it never matches an expected
    // result of 0 or -4.
    OurRun run{0, 1, {}, {}};
    const auto start = Clock::now();
    Clock::time_point end;
    RunJobServingMessages([&] {
        HeldSlot slot(NetGetConnection());
        PeerCertificate certificate;
        if (NetOpenConnection(slot.index(), port, "127.0.0.1") != 0)
            run.failure = "no connection";
        else if (NetStartTls(slot.index(), "127.0.0.1", certificate) != 0)
            run.failure = NetTlsFailure(slot.index());
        else
            run.result = routine(window.handle(), slot.index(), selector, path);
        // The slot is released inside the timed span, as a job releases it.
        slot.release();
        end = Clock::now(); // the job is done; the window showing its last text is not timed
    });
    run.seconds = seconds(start, end);
    const auto texts = window.statusTexts();
    // Empty when the routine sent no status; main compares it with "<size> bytes transferred ".
    run.lastStatus = texts.empty() ? std::string() : texts.back();
    return run;
}

struct Case {
    const char *name;
    FetchRoutine routine;
    const char *selector;
    // The gopher item type that goes into curl's URL between the port and the selector.
    char curlType;
    int expectedResult; // gophernicus ends a text file without a dot line
    // Points at the data main keeps alive for the whole run, to compare stored files against.
    const std::string *expected;
    std::vector<double> ours;
    std::vector<double> curl;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Five timed runs by default; a non-numeric argument gives atoi 0, which max turns into 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!TlsGopherServer::available()) {
        std::fprintf(stderr,
                     "%s, %s or %s is not installed (Debian packages gophernicus, "
                     "stunnel4, openssl)\n",
                     GopherServer::kProgram, TlsGopherServer::kTerminator,
                     TlsGopherServer::kOpenSsl);
        return 1;
    }
    TlsGopherServer server;
    const std::string binary = makeBinary(kBinarySize);
    const std::string text = makeText(kTextSize);
    server.addFile("big.bin", binary);
    server.addFile("big.txt", text);
    TempDir work; // the fetched files land here

    const std::string base = "gophers://127.0.0.1:" + std::to_string(server.port()) + "/";
    std::vector<Case> cases = {
        {"binary 50 MB", NetFetchBinary, "/big.bin", '9', 0, &binary, {}, {}},
        {"text 20 MB", NetFetchText, "/big.txt", '0', -4, &text, {}, {}},
    };

    std::printf("gophernicus behind stunnel on 127.0.0.1:%d, %d timed runs each after one "
                "warm-up\n",
                server.port(), runs);
    bool correct = true;
    // Run 0 is the warm-up: it is printed and checked but its times are not collected, so each
    // case keeps exactly runs times.
    for (int run = 0; run <= runs; ++run) {
        for (Case &c : cases) {
            const OurRun ours = runOurs(c.routine, server.port(), c.selector, "ours.out");
            // A failed handshake leaves no file to compare, so its reason takes the place of the
            // file check; a wrong result or status is appended after.
            std::string problem = ours.failure.empty() ? checkStored("ours.out", *c.expected)
                                                       : "handshake: " + ours.failure;
            // For the binary case this is "52428800 bytes transferred ", trailing space included,
            // since 50 × 1024 × 1024 = 52428800.
            const std::string finalStatus =
                std::to_string(c.expected->size()) + " bytes transferred ";
            if (ours.result != c.expectedResult)
                problem += " result " + std::to_string(ours.result);
            if (ours.lastStatus != finalStatus)
                problem += " last status '" + ours.lastStatus + "'";

            std::filesystem::remove("curl.out");
            const std::string url = base + c.curlType + c.selector;
            // -k: the server's certificate is its own making.
            const double curl =
                timeCommand({"curl", "-s", "-k", "-o", "curl.out", url.c_str()}, "/dev/null");
            const std::string curlProblem =
                curl < 0 ? std::string("curl failed") : checkStored("curl.out", *c.expected);

            std::printf("  %-13s run %d: ours %7.3f s  curl %7.3f s%s\n", c.name, run, ours.seconds,
                        curl, run == 0 ? "  [warm-up]" : "");
            if (!problem.empty() || !curlProblem.empty()) {
                std::printf("    WRONG: ours: %s  curl: %s\n", problem.c_str(),
                            curlProblem.c_str());
                // A wrong file in the warm-up counts too, so the exit status reflects every run.
                correct = false;
            }
            if (run > 0) {
                c.ours.push_back(ours.seconds);
                c.curl.push_back(curl);
            }
        }
    }

    // Only the timed runs collected above enter the medians.
    const bool goalMet = bench::printMedians(cases, runs, kGoal);
    std::printf("stored files %s; ratio goal <= %.1f %s\n", correct ? "correct" : "WRONG", kGoal,
                goalMet ? "met" : "MISSED");
    // The exit status depends only on correctness; a missed ratio goal is printed but does not
    // fail the run.
    return correct ? 0 : 1;
}
