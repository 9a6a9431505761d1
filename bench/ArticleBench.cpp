// Times the opening of a 20 MB text document in an article view: fetched from a local
// gophernicus and loaded into a real text view (the article job), then opened again from
// the cache. lynx -dump of the same selector is timed in the same run, as a whole process.

#include "article/TextView.h"
#include "bench/BenchSupport.h"
#include "jobs/ArticleFetch.h"
#include "tests/support/GopherServer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"

#include <QApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::seconds;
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
    MsgResult handleMessage(int msg, MsgParam p1, MsgParam) override {
        if (msg == UM_STATUS)
            view.setPlainText(QString::fromUtf8(reinterpret_cast<const char *>(p1)));
        return 0;
    }
    TextView view;
};

// Opens the document in a new view as an article window does. Returns the time until the
// job has ended and the number of characters the view holds.
std::pair<double, long> open(int port) {
    ArticleWindow window;
    auto state = std::make_shared<DocumentState>();
    state->window = window.handle();
    state->view = window.view.handle();
    state->articleFile = "1/0.art";
    state->item.assign({"0", "Big text", "/big.txt", "127.0.0.1", std::to_string(port)});
    const auto start = Clock::now();
    Clock::time_point end;
    RunJobServingMessages([&] {
        FetchArticle(state);
        end = Clock::now();
    });
    return {seconds(start, end), static_cast<long>(window.view.document()->characterCount())};
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    GopherServer server;
    const std::string text = makeText(kTextSize);
    server.addFile("big.txt", text);
    TempDir work;
    const std::string url = "gopher://127.0.0.1:" + std::to_string(server.port()) + "/0/big.txt";
    // Every CR LF becomes one line break in the view; the load adds one more line end.
    const long expected =
        static_cast<long>(text.size() - std::count(text.begin(), text.end(), '\r')) + 2;

    std::vector<double> first, cached, lynx;
    bool exact = true;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all("1");
        std::filesystem::create_directory("1");
        const auto fresh = open(server.port());
        const bool stored = std::filesystem::file_size("1/0.art") == text.size();
        const auto again = open(server.port());
        exact = exact && stored && fresh.second == expected && again.second == expected;
        first.push_back(fresh.first);
        cached.push_back(again.first);
        lynx.push_back(timeCommand({"lynx", "-dump", url.c_str()}, "lynx.out"));
        std::printf("run %d: first open %.3f s, cached open %.3f s, lynx -dump %.3f s "
                    "(view %ld of %ld characters, file %s)\n",
                    run + 1, fresh.first, again.first, lynx.back(), fresh.second, expected,
                    stored ? "exact" : "WRONG SIZE");
    }
    const double f = median(first), c = median(cached), ly = median(lynx);
    std::printf("\nmedian of %d runs, %zu-byte document:\n", runs, text.size());
    std::printf("  first open (fetch and load) %.3f s: %.2f of lynx -dump (%.3f s)\n", f, f / ly,
                ly);
    std::printf("  cached open (load only)     %.3f s: %.2f of lynx -dump\n", c, c / ly);
    std::printf("  view content %s\n", exact ? "complete" : "WRONG");
    return exact && ly > 0 ? 0 : 1;
}
