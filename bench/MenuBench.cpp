// Times the loading of a 100,000-item menu into a real list: first from the server (fetch,
// parse, list), then again from the cache, then a Refresh of that window (purge, fetch,
// parse, list). curl fetching the same menu and lynx rendering it with -dump are timed in
// the same run, as whole processes.

#include "bench/BenchSupport.h"
#include "jobs/MenuCache.h"
#include "menuwin/Columns.h"
#include "menuwin/ItemListView.h"
#include "tests/support/GopherServer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMenuWindow.h"

#include <QApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::seconds;
using bench::timeCommand;
constexpr int kItems = 100000;

// An archive index: documents and binaries, one item in five a submenu or a search.
// (Each of those makes the loading job create a cache directory for its child window.)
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

// Runs a job of a window whose list is shown in a real view. Returns the time until the
// job is done, and the number of rows listed. With `refresh` the window is first loaded
// (untimed), then refreshed.
std::pair<double, int> load(const std::string &server, bool refresh = false) {
    TestMenuWindow window("1/");
    SetShortText(window.state->hostName, server);
    ItemListView view;
    view.setModel(&window.list);
    GopherColumns(view);
    view.resize(600, 400);
    view.show();
    if (refresh)
        RunJobServingMessages([&] { PopulateClientWindow(window.state); });
    const auto start = Clock::now();
    Clock::time_point end;
    RunJobServingMessages([&] {
        if (refresh)
            RefreshClientWindow(window.state);
        else
            PopulateClientWindow(window.state);
        end = Clock::now();
    });
    return {seconds(start, end), window.list.rowCount()};
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    GopherServer server;
    server.addFile("gophermap", makeMenu());
    TempDir work;
    TestMainFrame frame;
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    const std::string url = "gopher://" + name + "/1/";

    std::vector<double> first, cached, refreshed, curl, lynx;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all("1");
        std::filesystem::create_directory("1");
        const auto fresh = load(name);
        const auto again = load(name);
        const auto refresh = load(name, true);
        rows = std::min({fresh.second, again.second, refresh.second});
        first.push_back(fresh.first);
        cached.push_back(again.first);
        refreshed.push_back(refresh.first);
        curl.push_back(timeCommand({"curl", "-s", url.c_str()}, "curl.out"));
        lynx.push_back(timeCommand({"lynx", "-dump", url.c_str()}, "lynx.out"));
        std::printf("run %d: first load %.3f s, cached load %.3f s, refresh %.3f s, curl %.3f s, "
                    "lynx -dump %.3f s (%d rows listed)\n",
                    run + 1, fresh.first, again.first, refresh.first, curl.back(), lynx.back(),
                    rows);
    }
    const double f = median(first), c = median(cached), r = median(refreshed);
    const double cu = median(curl), ly = median(lynx);
    std::printf("\nmedian of %d runs, %d-item menu:\n", runs, kItems);
    std::printf("  first load (fetch and list) %.3f s: %.2f of curl's fetch, %.2f of lynx -dump "
                "(aim < 0.50)\n",
                f, f / cu, f / ly);
    std::printf("  cached load into the list   %.3f s (aim < 0.300 s)\n", c);
    std::printf("  refresh (purge, fetch, list) %.3f s: %.2f of the first load (aim <= 1.50)\n", r,
                r / f);
    const bool listed = rows >= kItems;
    std::printf("  rows listed: %d %s\n", rows, listed ? "(all items)" : "(ITEMS MISSING)");
    return listed && cu > 0 && ly > 0 ? 0 : 1;
}
