// Times saving a 50 MB binary item with FetchBinary, the job that a type 9 item starts,
// against curl fetching the same selector in the same run. The "Save As" dialog is the real
// one, answered by the benchmark at once; the time it is up is a person's, so the ratio is
// taken on the job's time without it (the whole time is printed too).

#include "bench/BenchSupport.h"
#include "jobs/BinaryFetch.h"
#include "jobs/BinaryFileName.h"
#include "jobs/MenuWindowState.h"
#include "platform/Messages.h"
#include "tests/support/GopherServer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::seconds;
using bench::timeCommand;

// 50 << 20 is 52,428,800 bytes, a multiple of 8, so makeBinary leaves no zero tail. kGoal only
// decides whether "met" or "MISSED" is printed; the exit code depends on correctness alone.
constexpr std::size_t kSize = 50u << 20;
constexpr double kGoal = 1.2;

// Fills 8 bytes per xorshift step from a fixed seed, so the server's file and the bytes compared
// against are the same in every run; any last bytes short of 8 stay zero.
std::string makeBinary(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + i, &state, 8);
    }
    return bytes;
}

// A missing or unreadable file gives an empty string, which then compares unequal to the expected
// bytes and counts as wrong.
std::string readFile(const char *path) {
    std::string bytes;
    if (FILE *f = std::fopen(path, "rb")) {
        char buffer[1 << 16];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Stands in for the menu window: runs the real dialog for the job, keeps the last status.
class BenchWindow : public QWidget, public MessageTarget {
public:
    ~BenchWindow() override { detachHandle(); }
    MsgResult handleMessage(const ReceivedMessage &message) override {
        return DispatchMessage(
            message, OnMessage(UM_STATUS, [this](const char *text) { lastStatus = text; }),
            OnMessage(UM_SAVEAS, [this](SaveAsRequest *request) {
                // The span covers the dialog up until answerWith's timer accepts it, so runOurs
                // can subtract it; only the latest dialog's time is kept.
                const auto start = Clock::now();
                AnswerSaveAs(this, *request);
                dialogSeconds = seconds(start, Clock::now());
            }));
    }
    std::string lastStatus;
    double dialogSeconds = 0;
};

// Confirms the next "Save As" dialog with `name` as soon as it is up.
void answerWith(const QString &name) {
    // The timer is on the heap because it must outlive this call: it polls every millisecond until
    // a QFileDialog is the active modal widget, then picks the file, accepts, and deletes itself,
    // so it answers one dialog only.
    auto *timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, name] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        dialog->selectFile(name);
        static_cast<QDialog *>(dialog)->accept();
    });
    timer->start();
}

struct Run {
    double whole;
    double withoutDialog;
    bool correct;
};

Run runOurs(int port, const std::string &expected) {
    // Removing the old file first keeps a previous run's correct file from passing the check.
    std::filesystem::remove("ours.bin");
    BenchWindow window;
    auto state = std::make_shared<MenuWindowState>();
    state->client = window.handle();
    auto item = std::make_shared<GopherItem>();
    item->assign({"9", "Big file", "/big.bin", "127.0.0.1", std::to_string(port)});
    const auto job = std::make_shared<const TransferJob>(TransferJob{item, ".BIN", state});
    // Armed before the job starts, so the timer is already running when the job's Save As request
    // opens the modal dialog.
    answerWith(QDir::current().absoluteFilePath(QStringLiteral("ours.bin")));
    std::string saved;
    const auto start = Clock::now();
    Clock::time_point end;
    // The end time is taken inside the job, when FetchBinary returns, not after the window has
    // served its remaining messages.
    RunJobServingMessages([&] {
        saved = FetchBinary(*job);
        end = Clock::now();
    });
    const double whole = seconds(start, end);
    const bool correct = !saved.empty() && window.lastStatus == "Binary load completed" &&
                         readFile("ours.bin") == expected;
    // For example, a whole time of 0.9 s with the dialog up for 0.3 s gives 0.6 s without it.
    return {whole, whole - window.dialogSeconds, correct};
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // A non-numeric argument makes atoi return 0, which is raised to 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!GopherServer::available()) {
        std::fprintf(stderr, "%s is not installed (Debian package gophernicus)\n",
                     GopherServer::kProgram);
        return 1;
    }
    GopherServer server;
    const std::string binary = makeBinary(kSize);
    server.addFile("big.bin", binary);
    TempDir work;
    const std::string url = "gopher://127.0.0.1:" + std::to_string(server.port()) + "/9/big.bin";

    std::printf("gophernicus on 127.0.0.1:%d, %d timed runs after one warm-up\n", server.port(),
                runs);
    std::vector<double> ours, whole, curl;
    bool correct = true;
    // Runs 0 to runs inclusive: run 0 is a warm-up that is printed and checked but not added to
    // the medians.
    for (int run = 0; run <= runs; ++run) {
        const Run o = runOurs(server.port(), binary);
        const double c = timeCommand({"curl", "-s", "-o", "curl.bin", url.c_str()}, "/dev/null");
        const bool curlCorrect = c >= 0 && readFile("curl.bin") == binary;
        std::printf("  run %d: FetchBinary %7.3f s (%7.3f s with the dialog)  curl %7.3f s%s\n",
                    run, o.withoutDialog, o.whole, c, run == 0 ? "  [warm-up]" : "");
        if (!o.correct || !curlCorrect) {
            std::printf("    WRONG: ours %s, curl %s\n", o.correct ? "ok" : "wrong",
                        curlCorrect ? "ok" : "wrong");
            correct = false;
        }
        if (run > 0) {
            ours.push_back(o.withoutDialog);
            whole.push_back(o.whole);
            curl.push_back(c);
        }
    }
    // A ratio of the two medians, not a median of per-run ratios.
    const double ratio = median(ours) / median(curl);
    std::printf("\nmedian of %d runs: FetchBinary %.3f s (%.3f s with the dialog), curl %.3f s, "
                "ours/curl %.2f (with the dialog %.2f)\n",
                runs, median(ours), median(whole), median(curl), ratio,
                median(whole) / median(curl));
    std::printf("saved files %s; ratio goal <= %.1f %s\n", correct ? "correct" : "WRONG", kGoal,
                ratio <= kGoal ? "met" : "MISSED");
    return correct ? 0 : 1;
}
