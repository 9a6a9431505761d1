// The house rules of the source tree, read from the files themselves: every folder is a room
// in a layer, a room includes only from the layers below it (ARCHITECTURE.md), no files
// include each other in a circle, and the protocol rooms never reach Qt Widgets, not even
// through a header of ours. Each failure names the file and the include that break the rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bottom first. Rooms of one layer do not include each other.
struct Room {
    const char *folder;
    int layer;
};
constexpr Room kRooms[] = {
    {"platform", 0}, {"transport", 1}, {"gopher", 2}, {"jobs", 3},    {"resources", 4},
    {"widgets", 5},  {"article", 6},   {"config", 6}, {"menuwin", 7}, {"shell", 8},
};

// Folders above every room: they may include anything, but join the search for circles.
constexpr const char *kOutside[] = {"tests", "bench"};

// Rooms that never see a widget.
constexpr const char *kWithoutWidgets[] = {"transport", "gopher"};

std::optional<int> layerOf(const std::string &folder) {
    for (const Room &r : kRooms)
        if (folder == r.folder)
            return r.layer;
    return std::nullopt;
}

std::string folderOf(const std::string &path) {
    return path.substr(0, path.find('/'));
}

bool isSource(const fs::path &p) {
    return p.extension() == ".h" || p.extension() == ".cpp";
}

struct Include {
    std::string target; // as written: "dir/File.h" or a system header
    int line;
    bool quoted;
};

// Every file of the tree with its includes, by path relative to the tree's top.
struct SourceTree {
    std::map<std::string, std::vector<Include>> files;

    explicit SourceTree(const fs::path &top) {
        std::vector<std::string> folders;
        for (const Room &r : kRooms)
            folders.push_back(r.folder);
        folders.insert(folders.end(), std::begin(kOutside), std::end(kOutside));
        for (const std::string &folder : folders)
            for (const auto &entry : fs::recursive_directory_iterator(top / folder))
                if (entry.is_regular_file() && isSource(entry.path()))
                    files[fs::relative(entry.path(), top).generic_string()] = read(entry.path());
    }

    static std::vector<Include> read(const fs::path &file) {
        static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
        std::vector<Include> found;
        std::ifstream in(file);
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (std::regex_search(text, m, include))
                found.push_back({m[2].str(), line, m[1].str() == "\""});
        }
        return found;
    }

    bool has(const std::string &path) const { return files.count(path) != 0; }
};

fs::path treeTop() {
    return fs::path(TARVEL_SOURCE_DIR);
}

const SourceTree &tree() {
    static const SourceTree t(treeTop());
    return t;
}

// One finding a line, for the failure message.
std::string listed(const std::vector<std::string> &findings) {
    std::string text;
    for (const std::string &f : findings)
        text += "\n  " + f;
    return text;
}

std::string where(const std::string &file, const Include &inc) {
    const std::string shown = inc.quoted ? "\"" + inc.target + "\"" : "<" + inc.target + ">";
    return file + ":" + std::to_string(inc.line) + " includes " + shown;
}

// What a room may not include: a room above it or beside it, or anything outside the rooms.
std::optional<std::string> climb(const std::string &file, const Include &inc) {
    const std::string own = folderOf(file);
    const std::optional<int> from = layerOf(own);
    if (!from || !inc.quoted)
        return std::nullopt;
    const std::string other = folderOf(inc.target);
    if (other == own)
        return std::nullopt;
    const std::optional<int> to = layerOf(other);
    if (!to)
        return where(file, inc) + ", which is in no layer";
    if (*to > *from)
        return where(file, inc) + ": " + other + "/ is above " + own + "/";
    if (*to == *from)
        return where(file, inc) + ": " + other + "/ is beside " + own + "/, in the same layer";
    return std::nullopt;
}

TEST(IncludeLayersTest, NoIncludeClimbsALayer) {
    std::vector<std::string> climbs;
    for (const auto &[file, includes] : tree().files)
        for (const Include &inc : includes)
            if (auto c = climb(file, inc))
                climbs.push_back(*c);
    EXPECT_TRUE(climbs.empty()) << listed(climbs);
}

TEST(IncludeLayersTest, EveryProjectIncludeNamesAFileOfTheTree) {
    // An include by another path than the tree's would slip past the layers.
    std::vector<std::string> unknown;
    for (const auto &[file, includes] : tree().files)
        for (const Include &inc : includes)
            if (inc.quoted && layerOf(folderOf(inc.target)) && !tree().has(inc.target))
                unknown.push_back(where(file, inc));
    EXPECT_TRUE(unknown.empty()) << listed(unknown);
}

TEST(IncludeLayersTest, EveryFolderWithSourcesIsARoom) {
    // A new folder gets its place in the layers before it gets code.
    std::vector<std::string> strays;
    for (const auto &entry : fs::directory_iterator(treeTop())) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name.starts_with(".") || name.starts_with("build") ||
            layerOf(name) ||
            std::find(std::begin(kOutside), std::end(kOutside), name) != std::end(kOutside))
            continue;
        for (const auto &inner : fs::recursive_directory_iterator(entry.path()))
            if (inner.is_regular_file() && isSource(inner.path())) {
                strays.push_back(fs::relative(inner.path(), treeTop()).generic_string());
                break;
            }
    }
    EXPECT_TRUE(strays.empty()) << listed(strays);
}

// A circle of any length: the path from the first file back to it.
std::vector<std::string> findCircle() {
    enum Mark { Unseen, OnPath, Done };
    std::map<std::string, Mark> mark;
    std::vector<std::string> path;
    std::vector<std::string> circle;
    std::function<bool(const std::string &)> visit = [&](const std::string &file) {
        mark[file] = OnPath;
        path.push_back(file);
        for (const Include &inc : tree().files.at(file)) {
            if (!inc.quoted || !tree().has(inc.target))
                continue;
            if (mark[inc.target] == OnPath) {
                auto start = std::find(path.begin(), path.end(), inc.target);
                circle.assign(start, path.end());
                circle.push_back(inc.target);
                return true;
            }
            if (mark[inc.target] == Unseen && visit(inc.target))
                return true;
        }
        path.pop_back();
        mark[file] = Done;
        return false;
    };
    for (const auto &[file, includes] : tree().files)
        if (mark[file] == Unseen && visit(file))
            return circle;
    return {};
}

TEST(IncludeLayersTest, NoFilesIncludeEachOtherInACircle) {
    const std::vector<std::string> circle = findCircle();
    std::string shown;
    for (const std::string &file : circle)
        shown += (shown.empty() ? "" : " -> ") + file;
    EXPECT_TRUE(circle.empty()) << "include circle: " << shown;
}

// The headers a file reaches through the tree's own headers, itself included.
std::set<std::string> reached(const std::string &start) {
    std::set<std::string> seen{start};
    std::vector<std::string> open{start};
    while (!open.empty()) {
        const std::string file = open.back();
        open.pop_back();
        for (const Include &inc : tree().files.at(file))
            if (inc.quoted && tree().has(inc.target) && seen.insert(inc.target).second)
                open.push_back(inc.target);
    }
    return seen;
}

TEST(IncludeLayersTest, TheProtocolRoomsNeverReachQtWidgets) {
    const fs::path widgets(TARVEL_QT_WIDGETS_INCLUDE_DIR);
    ASSERT_TRUE(fs::is_directory(widgets)) << widgets;
    std::vector<std::string> found;
    for (const auto &[file, includes] : tree().files) {
        if (std::find(std::begin(kWithoutWidgets), std::end(kWithoutWidgets), folderOf(file)) ==
            std::end(kWithoutWidgets))
            continue;
        for (const std::string &header : reached(file))
            for (const Include &inc : tree().files.at(header)) {
                const std::string name = fs::path(inc.target).filename().string();
                if (!inc.quoted &&
                    (inc.target.starts_with("QtWidgets/") || fs::exists(widgets / name)))
                    found.push_back(file + " reaches " + where(header, inc));
            }
    }
    EXPECT_TRUE(found.empty()) << listed(found);
}

} // namespace
