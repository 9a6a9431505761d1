// A job whose body lets an exception escape ends that job only: its slot comes back, the file
// it was writing is gone, its window's status line (or its dialog's view) names the failure,
// the activity log has one line, and the program goes on.

#include "jobs/MenuCache.h"
#include "jobs/MenuJob.h"
#include "jobs/ProcessSelection.h"
#include "menuwin/CsoDialog.h"
#include "menuwin/GopherPlusDialog.h"

#include "platform/ActivityLog.h"
#include "platform/FileRemovedOnThrow.h"
#include "platform/Job.h"
#include "tests/support/Pump.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMenuWindow.h"
#include "transport/ConnectionSlots.h"
#include "widgets/TextView.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> failureLogLines() {
    std::istringstream in(ReadFile("tarvel.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.find("Job failed: ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Runs each test in a directory of its own with the activity log on.
class JobFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        loggingEnabled = 1;
        OpenActivityLog();
    }
    void TearDown() override {
        detail::onConnectionScanMissed = nullptr;
        CloseActivityLog();
        loggingEnabled = 0;
    }
    TempDir dir;
};

struct ThrowCase {
    const char *name;
    std::function<void()> raise;
    const char *status;
};

TEST_F(JobFailureTest, ABodyThatThrowsHoldingASlotAndAFileEndsThatJobOnly) {
    const ThrowCase cases[] = {
        {"runtime_error", [] { throw std::runtime_error("reply too large"); },
         "The job failed: reply too large"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "The job failed: out of memory"},
    };
    for (const ThrowCase &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWindow window;
        const std::string file = std::string(c.name) + ".part";
        const int freeBefore = FreeSlots();
        std::atomic<bool> wrote{false};
        ASSERT_TRUE(StartJobThread(
            [&] {
                HeldSlot slot(NetGetConnection());
                const FileRemovedOnThrow removed(file);
                WriteFile(file, "half a reply");
                wrote = true;
                c.raise();
            },
            20000, StatusLineFailureReport(window.handle())));
        ASSERT_TRUE(ServeUntil([&] { return !window.statusTexts().empty(); }, 10000));
        EXPECT_TRUE(wrote.load());
        EXPECT_EQ(window.statusTexts().back(), c.status);
        EXPECT_TRUE(ServeUntil([&] { return FreeSlots() == freeBefore; }, 5000));
        EXPECT_FALSE(fs::exists(file));
    }
    const auto lines = failureLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Job failed: reply too large"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Job failed: out of memory"), std::string::npos) << lines[1];
}

// Fills every active slot until the guard goes, so a new job has to wait for one.
class AllSlotsHeld {
public:
    AllSlotsHeld() {
        for (int i = 0; i < activeConnectionSlots; ++i)
            held_.push_back(NetGetConnection());
    }
    ~AllSlotsHeld() {
        for (int slot : held_)
            NetReleaseConnection(slot);
    }

private:
    std::vector<int> held_;
};

// The wait for a slot runs on the job's own thread: an allocation that fails there is thrown
// through the real job, as one in the job's parsing would be.
void failTheNextSlotWait() {
    detail::onConnectionScanMissed = [] {
        detail::onConnectionScanMissed = nullptr;
        throw std::bad_alloc();
    };
}

TEST_F(JobFailureTest, AMenuJobThatRunsOutOfMemorySaysSoInItsStatusLine) {
    TestMenuWindow window("3/");
    SetShortText(window.state->hostName, "127.0.0.1:70");
    {
        AllSlotsHeld busy;
        failTheNextSlotWait();
        ASSERT_TRUE(StartMenuJob(PopulateClientWindow, 20000, window.state));
        ASSERT_TRUE(
            ServeUntil([&] { return window.statusLine.rfind("The job failed", 0) == 0; }, 10000))
            << window.statusLine;
    }
    EXPECT_EQ(window.statusLine, "The job failed: out of memory");
    EXPECT_EQ(FreeSlots(), activeConnectionSlots.load());
    EXPECT_FALSE(fs::exists("3/tarvel.net"));
    // The list is free again: a refresh may load it.
    EXPECT_EQ(window.state->busy.load(), 0);
    EXPECT_EQ(failureLogLines().size(), 1u);
}

// A transfer job as the dispatch starts it for a chosen item, whose body throws while it
// holds its slot.
void throwingTransfer(std::shared_ptr<const TransferJob>) {
    HeldSlot slot(NetGetConnection());
    throw std::length_error("reply larger than memory");
}

TEST_F(JobFailureTest, ATransferJobThatThrowsSaysSoInTheMenuWindowsStatusLine) {
    TestMenuWindow window("3/");
    auto item = std::make_shared<GopherItem>();
    item->assign({"9", "Archive", "/a.bin", "127.0.0.1", "70"});
    const TransferJobEntry before = transferJobs.fetchBinary;
    transferJobs.fetchBinary = throwingTransfer;
    ProcessSelection(item, window.state);
    transferJobs.fetchBinary = before;
    ASSERT_TRUE(ServeUntil([&] { return !window.statusLine.empty(); }, 10000));
    EXPECT_EQ(window.statusLine, "The job failed: reply larger than memory");
    EXPECT_TRUE(ServeUntil([&] { return FreeSlots() == activeConnectionSlots.load(); }, 5000));
    EXPECT_EQ(failureLogLines().size(), 1u);
}

TEST_F(JobFailureTest, AGopherPlusDialogWhoseJobFailsIsNoLongerBusyAndShowsWhy) {
    auto item = std::make_shared<GopherItem>();
    item->assign({"0", "About", "/about", "127.0.0.1", "70", "+"});
    AllSlotsHeld busy;
    failTheNextSlotWait();
    GopherPlusDialog dialog(nullptr, item);
    ASSERT_TRUE(ServeUntil([&] { return dialog.request()->busy.load() == 0; }, 10000));
    ServeMessagesFor();
    EXPECT_EQ(dialog.view()->toPlainText().toStdString(), "The job failed: out of memory");
    EXPECT_EQ(failureLogLines().size(), 1u);
}

TEST_F(JobFailureTest, ACsoQueryThatFailsFreesTheDialogForTheNextOneAndShowsWhy) {
    auto item = std::make_shared<GopherItem>();
    item->assign({"2", "Phone book", "", "127.0.0.1", "105"});
    CsoDialog dialog(nullptr, item);
    dialog.nameField()->setText(QStringLiteral("smith"));
    {
        AllSlotsHeld busy;
        failTheNextSlotWait();
        dialog.okButton()->click();
        ASSERT_TRUE(ServeUntil([&] { return dialog.query()->busy.load() == 0; }, 10000));
    }
    ServeMessagesFor();
    EXPECT_EQ(dialog.resultsView()->toPlainText().toStdString(), "The job failed: out of memory");
    EXPECT_EQ(FreeSlots(), activeConnectionSlots.load());
    EXPECT_EQ(failureLogLines().size(), 1u);
}

} // namespace
