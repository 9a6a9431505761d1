// Times the opening of a 20 MB text document in an article view: fetched from a local
// gophernicus and loaded into a real text view (the article job), then opened again from
// the cache. lynx -dump of the same selector is timed in the same run, as a whole process.
// Beside the whole time it measures when the first text shows and how long the window
// thread was busy at most, and, in a child process of its own for each, the peak memory
// that showing a document adds: the 20 MB document, one line of 30 MB and a large
// document of ordinary lines.

#include "bench/BenchSupport.h"
#include "jobs/ArticleFetch.h"
#include "tests/support/GopherServer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::seconds;
using bench::statusBytes;
using bench::timeCommand;
constexpr std::size_t kTextSize = 20u << 20;

// Prose-like lines of 30 to 89 characters ending in CR LF, every tenth one indented as a
// column would be. No line starts with a dot, so the whole file is the reply.
std::string makeText(std::size_t size) {
    static const char *const words[] = {"gopher", "menu",   "selector", "server", "item",
                                        "text",   "binary", "hole",     "burrow", "the",
                                        "a",      "of",     "and",      "to",     "index"};
    std::string text;
    text.reserve(size + 128);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int n = 0; text.size() < size; ++n) {
        const std::size_t target = 30 + next() % 60;
        std::string line = n % 10 == 0 ? "        " : "";
        while (line.size() < target) {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
            line += words[next() % std::size(words)];
        }
        text += line;
        text += "\r\n";
    }
    return text;
}

// The article window as far as the job sees it: a status text replaces the view's content.
class ArticleWindow : public MessageTarget {
public:
    ArticleWindow() {
        view.resize(800, 600);
        view.show();
    }
    MsgResult handleMessage(const ReceivedMessage &message) override {
        return DispatchMessage(message, OnMessage(UM_STATUS, [this](const char *text) {
                                   view.setPlainText(QString::fromUtf8(text));
                               }));
    }
    TextView view;
};

// The longest time the window thread went without serving its events: a timer that should
// fire every millisecond notes the largest gap between two of its firings.
class BusyMonitor {
public:
    BusyMonitor() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
        clock_.start();
        timer_.start();
    }
    double longestMs() const { return static_cast<double>(longest_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

struct Opening {
    double firstText = -1; // s until the view first held document lines
    double whole = 0;      // s until the job ended, the whole document in the view
    double busyMs = 0;     // longest time the window thread was busy
    long characters = 0;   // characters in the view at the end
};

// Runs `job` as a job thread while the window thread serves messages, and times it.
Opening timeLoad(TextView &view, const std::function<void()> &job) {
    Opening result;
    const auto start = Clock::now();
    // Status texts are single lines; a document's first chunk brings many.
    const auto connection =
        QObject::connect(view.document(), &QTextDocument::blockCountChanged, [&](int blocks) {
            if (blocks > 1 && result.firstText < 0)
                result.firstText = seconds(start, Clock::now());
        });
    Clock::time_point end;
    {
        BusyMonitor busy;
        RunJobServingMessages([&] {
            job();
            end = Clock::now();
        });
        result.busyMs = busy.longestMs();
    }
    QObject::disconnect(connection);
    result.whole = seconds(start, end);
    result.characters = static_cast<long>(view.document()->characterCount());
    return result;
}

// Opens the document in a new view as an article window does.
Opening open(int port) {
    ArticleWindow window;
    auto state = std::make_shared<DocumentState>();
    state->window = window.handle();
    state->view = window.view.handle();
    state->articleFile = "1/0.art";
    state->item.assign({"0", "Big text", "/big.txt", "127.0.0.1", std::to_string(port)});
    return timeLoad(window.view, [state] { FetchArticle(state); });
}

// The child's part: shows `file` in a view as the article job does once the file is there,
// and prints the memory that added at its peak and kept, the times and the busy time.
int showInChild(const char *file) {
    TextView view;
    view.resize(800, 600);
    view.show();
    ServeMessagesFor(100);
    // The peak so far was start-up's; from here on it is the load's.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusBytes("VmRSS");
    const Opening shown = timeLoad(view, [&] { PopulateTextView(view.handle(), file, 0); });
    ServeMessagesFor(100); // the first screen painted
    std::printf("%ld %ld %.3f %.3f %.1f %ld\n", statusBytes("VmHWM") - before,
                statusBytes("VmRSS") - before, shown.firstText, shown.whole, shown.busyMs,
                shown.characters);
    return 0;
}

struct Shown {
    double peak = -1; // bytes added at the peak, as a multiple of the file's size
    double kept = -1; // the same for what the view keeps
    Opening opening;
};

// Runs this program again to show `file` with nothing else in its memory.
Shown showInOwnProcess(const std::string &file) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    if (timeCommand({self, "--show", file.c_str()}, "shown.out") < 0)
        return {};
    std::ifstream out("shown.out");
    long peak = 0, kept = 0;
    Shown shown;
    if (!(out >> peak >> kept >> shown.opening.firstText >> shown.opening.whole >>
          shown.opening.busyMs >> shown.opening.characters))
        return {};
    const double size = static_cast<double>(std::filesystem::file_size(file));
    shown.peak = static_cast<double>(peak) / size;
    shown.kept = static_cast<double>(kept) / size;
    return shown;
}

void printShown(const char *name, const std::string &file) {
    const Shown shown = showInOwnProcess(file);
    const double mb = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
    if (shown.peak < 0) {
        std::printf("  %-28s %.0f MB: FAILED\n", name, mb);
        return;
    }
    std::printf("  %-28s %.0f MB: peak memory added %.2f times its size, kept %.2f; first text "
                "%.3f s, whole %.3f s, window thread busy %.0f ms at most\n",
                name, mb, shown.peak, shown.kept, shown.opening.firstText, shown.opening.whole,
                shown.opening.busyMs);
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--show") == 0)
        return showInChild(argv[2]);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::size_t largeSize = (argc > 2 ? std::max(1, std::atoi(argv[2])) : 200) * (1u << 20);

    GopherServer server;
    const std::string text = makeText(kTextSize);
    server.addFile("big.txt", text);
    TempDir work;
    const std::string url = "gopher://127.0.0.1:" + std::to_string(server.port()) + "/0/big.txt";
    // Every CR LF becomes one line break in the view; the load adds one more line end.
    const long expected =
        static_cast<long>(text.size() - std::count(text.begin(), text.end(), '\r')) + 2;

    std::vector<double> first, cached, lynx, firstText, cachedText, busy;
    bool exact = true;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all("1");
        std::filesystem::create_directory("1");
        const Opening fresh = open(server.port());
        const bool stored = std::filesystem::file_size("1/0.art") == text.size();
        const Opening again = open(server.port());
        exact = exact && stored && fresh.characters == expected && again.characters == expected;
        first.push_back(fresh.whole);
        cached.push_back(again.whole);
        firstText.push_back(fresh.firstText);
        cachedText.push_back(again.firstText);
        busy.push_back(std::max(fresh.busyMs, again.busyMs));
        lynx.push_back(timeCommand({"lynx", "-dump", url.c_str()}, "lynx.out"));
        std::printf("run %d: first open %.3f s (text from %.3f s), cached open %.3f s (text from "
                    "%.3f s), window thread busy %.0f ms at most, lynx -dump %.3f s "
                    "(view %ld of %ld characters, file %s)\n",
                    run + 1, fresh.whole, fresh.firstText, again.whole, again.firstText,
                    busy.back(), lynx.back(), fresh.characters, expected,
                    stored ? "exact" : "WRONG SIZE");
    }
    const double f = median(first), c = median(cached), ly = median(lynx);
    std::printf("\nmedian of %d runs, %zu-byte document:\n", runs, text.size());
    std::printf("  first open (fetch and load) %.3f s: %.2f of lynx -dump (%.3f s); "
                "first text after %.3f s\n",
                f, f / ly, ly, median(firstText));
    std::printf("  cached open (load only)     %.3f s: %.2f of lynx -dump; first text after "
                "%.3f s\n",
                c, c / ly, median(cachedText));
    std::printf("  window thread busy at most  %.0f ms (longest of all runs: %.0f ms)\n",
                median(busy), *std::max_element(busy.begin(), busy.end()));
    std::printf("  view content %s\n", exact ? "complete" : "WRONG");

    std::printf("\nmemory, each document shown from its cache file in a process of its own:\n");
    printShown("20 MB of ordinary lines", "1/0.art");
    {
        std::ofstream line("line.txt", std::ios::binary);
        const std::string piece(1 << 20, 'x');
        for (int i = 0; i < 30; ++i)
            line << piece;
        line << "\r\n";
    }
    printShown("one line of 30 MB", "line.txt");
    {
        std::ofstream large("large.txt", std::ios::binary);
        for (std::size_t written = 0; written < largeSize; written += text.size())
            large.write(text.data(),
                        static_cast<std::streamsize>(std::min(text.size(), largeSize - written)));
    }
    printShown("large document, ordinary lines", "large.txt");
    return exact && ly > 0 ? 0 : 1;
}
