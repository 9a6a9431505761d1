// Times the loading of a 100,000-item menu into a real list: first from the server (fetch,
// parse, list), then again from the cache, then a Refresh of that window (purge, fetch,
// parse, list). Beside each whole time it notes when the view first painted rows. curl
// fetching the same menu and lynx rendering it with -dump are timed in the same run, as
// whole processes. Last, in a process of its own, it measures the memory that the listed
// menu adds.

#include "bench/BenchSupport.h"
#include "jobs/MenuCache.h"
#include "menuwin/Columns.h"
#include "menuwin/ItemListView.h"
#include "tests/support/GopherServer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMenuWindow.h"

#include <QApplication>
#include <QEvent>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::seconds;
using bench::statusBytes;
using bench::timeCommand;
constexpr int kItems = 100000;

// An archive index: documents and binaries, one item in five a submenu or a search.
std::string makeMenu() {
    std::string map;
    for (int i = 0; i < kItems; ++i) {
        const char type = "0109000970"[i % 10];
        map += type;
        map += "Entry number " + std::to_string(i) + " of the great archive\t/archive/" +
               std::to_string(i) + (type == '0' ? ".txt\n" : "\n");
    }
    return map;
}

struct Loading {
    double whole = 0;      // s until the job ended, the whole menu listed
    double firstRows = -1; // s until the view first painted rows of the menu
    int rows = 0;
};

// Notes when a view first paints while its list has rows: then they are on the screen.
class FirstRowsWatch : public QObject {
public:
    FirstRowsWatch(ItemListView &view, Clock::time_point start)
        : view_(view)
        , start_(start) {
        view_.viewport()->installEventFilter(this);
    }
    ~FirstRowsWatch() override { view_.viewport()->removeEventFilter(this); }
    double seen() const { return seen_; }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && seen_ < 0 && view_.model()->rowCount() > 0)
            seen_ = seconds(start_, Clock::now());
        return false;
    }

private:
    ItemListView &view_;
    Clock::time_point start_;
    double seen_ = -1;
};

// A menu window's list, shown in a real view as a menu window shows it.
class ShownMenu {
public:
    explicit ShownMenu(const std::string &server)
        : window_("1/") {
        SetShortText(window_.state->hostName, server);
        view_.setModel(&window_.list);
        GopherColumns(view_);
        view_.resize(600, 400);
        view_.show();
    }

    // Runs a menu job on a job thread while the window thread serves messages, and times it
    // up to the first painted rows (the job may end before the view paints).
    Loading run(void (*job)(std::shared_ptr<MenuWindowState>)) {
        const auto start = Clock::now();
        FirstRowsWatch watch(view_, start);
        Clock::time_point end;
        RunJobServingMessages([&] {
            job(window_.state);
            end = Clock::now();
        });
        for (int wait = 0; watch.seen() < 0 && window_.list.rowCount() > 0 && wait < 100; ++wait)
            ServeMessagesFor(10);
        return {seconds(start, end), watch.seen(), window_.list.rowCount()};
    }

private:
    TestMenuWindow window_;
    ItemListView view_;
};

Loading load(const std::string &server, bool refresh = false) {
    ShownMenu menu(server);
    if (refresh) {
        menu.run(PopulateClientWindow);
        return menu.run(RefreshClientWindow);
    }
    return menu.run(PopulateClientWindow);
}

// In a process of its own (run with --list), lists the menu cached in "1/" and prints the
// bytes it added to the process, kept and at the peak.
int listInChild() {
    TestMainFrame frame;
    ShownMenu menu("127.0.0.1:70");
    ServeMessagesFor(100);
    // The peak so far was start-up's; from here on it is the listing's.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusBytes("VmRSS");
    const Loading listed = menu.run(PopulateClientWindow);
    ServeMessagesFor(100);
    std::printf("%ld %ld %d\n", statusBytes("VmRSS") - before, statusBytes("VmHWM") - before,
                listed.rows);
    return 0;
}

struct Memory {
    double keptMb = -1;
    double peakMb = -1;
    int rows = 0;
};

Memory measureListing() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    if (timeCommand({self, "--list"}, "listed.out") < 0)
        return {};
    std::ifstream out("listed.out");
    long kept = 0, peak = 0;
    Memory memory;
    if (!(out >> kept >> peak >> memory.rows))
        return {};
    memory.keptMb = static_cast<double>(kept) / (1 << 20);
    memory.peakMb = static_cast<double>(peak) / (1 << 20);
    return memory;
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0)
        return listInChild();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    GopherServer server;
    server.addFile("gophermap", makeMenu());
    TempDir work;
    TestMainFrame frame;
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    const std::string url = "gopher://" + name + "/1/";

    std::vector<double> first, firstRows, cached, cachedRows, refreshed, curl, lynx;
    int rows = std::numeric_limits<int>::max();
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all("1");
        std::filesystem::create_directory("1");
        const Loading fresh = load(name);
        const Loading again = load(name);
        const Loading refresh = load(name, true);
        rows = std::min({rows, fresh.rows, again.rows, refresh.rows});
        first.push_back(fresh.whole);
        firstRows.push_back(fresh.firstRows);
        cached.push_back(again.whole);
        cachedRows.push_back(again.firstRows);
        refreshed.push_back(refresh.whole);
        curl.push_back(timeCommand({"curl", "-s", url.c_str()}, "curl.out"));
        lynx.push_back(timeCommand({"lynx", "-dump", url.c_str()}, "lynx.out"));
        std::printf("run %d: first load %.3f s (rows on screen after %.3f s), cached load %.3f s "
                    "(rows after %.3f s), refresh %.3f s, curl %.3f s, lynx -dump %.3f s (%d rows "
                    "listed)\n",
                    run + 1, fresh.whole, fresh.firstRows, again.whole, again.firstRows,
                    refresh.whole, curl.back(), lynx.back(), rows);
    }
    const double f = median(first), c = median(cached), r = median(refreshed);
    const double cu = median(curl), ly = median(lynx);
    std::printf("\nmedian of %d runs, %d-item menu:\n", runs, kItems);
    std::printf("  first load (fetch and list) %.3f s: %.2f of lynx -dump (aim <= 0.12), %.2f of "
                "curl's fetch; first rows on screen after %.3f s (aim < 0.050 s)\n",
                f, f / ly, f / cu, median(firstRows));
    std::printf("  cached load into the list   %.3f s (aim < 0.300 s); first rows on screen after "
                "%.3f s\n",
                c, median(cachedRows));
    std::printf("  refresh (purge, fetch, list) %.3f s: %.2f of the first load (aim <= 1.50)\n", r,
                r / f);
    const Memory memory = measureListing();
    std::printf("  memory the listed menu adds: %.1f MB kept, %.1f MB at the peak (aim: 12 MB "
                "kept), listed in a process of its own\n",
                memory.keptMb, memory.peakMb);
    const bool listed = rows >= kItems && memory.rows >= kItems;
    std::printf("  rows listed: %d %s\n", rows, listed ? "(all items)" : "(ITEMS MISSING)");
    return listed && cu > 0 && ly > 0 ? 0 : 1;
}
