// The part file a binary fetch writes into: beside the chosen name, a name of its own, in
// place only when whole, gone otherwise.

#include "jobs/PartFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

int entries(const fs::path &directory) {
    return static_cast<int>(std::distance(fs::directory_iterator(directory), {}));
}

TEST(PartFileTest, APartTakesTheChosenNameOnlyWhenCommitted) {
    TempDir dir;
    fs::create_directory("save");
    WriteFile("save/picture.gif", "old");
    {
        PartFile kept("save/picture.gif");
        PartFile dropped("save/picture.gif");
        ASSERT_TRUE(kept.isOpen() && dropped.isOpen());
        EXPECT_NE(kept.path(), dropped.path());
        EXPECT_EQ(fs::path(kept.path()).parent_path(), fs::path("save"));
        std::fputs("new", kept.stream());
        std::fputs("never", dropped.stream());
        EXPECT_EQ(ReadFile("save/picture.gif"), "old");
        EXPECT_TRUE(kept.commit());
        EXPECT_EQ(ReadFile("save/picture.gif"), "new");
    }
    EXPECT_EQ(entries("save"), 1); // the dropped part went with its object

    // A file made by the program, not the part's private one: the usual mode.
    struct stat st {};
    ASSERT_EQ(::stat("save/picture.gif", &st), 0);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(PartFileTest, ADirectoryThatCannotTakeTheFileGivesNoPart) {
    TempDir dir;
    PartFile part("missing/picture.gif");
    EXPECT_FALSE(part.isOpen());
    EXPECT_FALSE(part.commit());
    EXPECT_FALSE(fs::exists("missing"));
}

} // namespace
