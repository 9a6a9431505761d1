/*
 * Checks that ProcessSelection turns each Gopher item type into one outcome: a message to the menu
 * window, a beep, a message box, a transfer job started through the transferJobs table, or
 * nothing. SetUp swaps that table for seven recording bodies and routes beeps, message boxes and
 * the window's messages into the shared events list, so each choice yields one ordered list of
 * strings to compare. Job bodies append to startedJobs from their own threads under startedMutex.
 * TearDown puts the table and handlers back and clears the recorded jobs. Each choice also writes
 * one activity log line, read back from tarvel.log.
 */
#include "jobs/ProcessSelection.h"

#include "platform/ActivityLog.h"
#include "platform/Job.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/Pump.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the recording job bodies saw, from their own threads.
struct StartedJob {
    std::string name;
    // The record handed to the job body, kept so a test can compare its item, window state and
    // extension with what was selected.
    std::shared_ptr<const TransferJob> record;
    // JobRequestedStackSize() as read on the job's own thread; every expected string in these
    // tests puts it at 20000.
    std::size_t stackSize;
};
// Guards startedJobs, which job threads append to while the test thread counts and reads it.
std::mutex startedMutex;
std::vector<StartedJob> startedJobs;

// Index N of recordJob<N> gives the recorded name, and SetUp fills transferJobs in this same
// order, so slot 5 records as startTelnet.
constexpr std::array<const char *, 7> kJobNames = {"fetchBinary", "fetchUuencoded", "viewImage",
                                                   "viewVideo",   "playSound",      "startTelnet",
                                                   "startTn3270"};

// One instantiation per table slot lets each entry say which slot ran, although every body does
// the same work.
template <int N>
void recordJob(std::shared_ptr<const TransferJob> job) {
    std::lock_guard lock(startedMutex);
    startedJobs.push_back({kJobNames[N], std::move(job), JobRequestedStackSize()});
}

std::size_t startedCount() {
    std::lock_guard lock(startedMutex);
    return startedJobs.size();
}

// Reads the whole log again on each call, so a caller compares the line count before and after one
// selection.
std::vector<std::string> logTexts() {
    std::istringstream in(ReadFile("tarvel.log"));
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);)
        texts.push_back(line.substr(7)); // after the "ss:hh->" stamp
    return texts;
}

class ProcessSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        // Logging is on for every test so that each selection leaves a line for the first test to
        // count.
        loggingEnabled = 1;
        OpenActivityLog();
        SetBeepHandler([this](int hz, int ms) {
            events.push_back("beep " + std::to_string(hz) + " " + std::to_string(ms));
        });
        SetMessageBoxHandler([this](QWidget *, const QString &text, QMessageBox::Icon icon) {
            events.push_back("box \"" + text.toStdString() + "\" icon " + std::to_string(icon));
        });
        // Each of the four handled messages becomes "message <number> <text> 0"; UM_OPENTEXT
        // records 0 in place of a quoted text, while the other three quote the text their handler
        // is given.
        window.onMessage = [this](const ReceivedMessage &message) {
            const auto shown = [this, &message](const char *text) {
                const std::string first = text ? "\"" + std::string(text) + "\"" : "0";
                events.push_back("message " + std::to_string(message.number()) + " " + first +
                                 " 0");
            };
            return DispatchMessage(message, OnMessage(UM_OPENTEXT, [&] { shown(nullptr); }),
                                   OnMessage(UM_OPENCHILDMENU, shown),
                                   OnMessage(UM_CSOSEARCH, shown),
                                   OnMessage(UM_INDEXSEARCH, shown));
        };
        // Kept so TearDown can restore the table after it is replaced by the recording bodies.
        previousJobs = transferJobs;
        transferJobs = {recordJob<0>, recordJob<1>, recordJob<2>, recordJob<3>,
                        recordJob<4>, recordJob<5>, recordJob<6>};
        // ProcessSelection sends its messages to this handle, which is how they reach onMessage
        // above.
        state->client = window.handle();
    }
    // startedJobs is emptied here, so a test that counts every started job, as the second test
    // does, starts from zero.
    void TearDown() override {
        transferJobs = previousJobs;
        startedJobs.clear();
        SetBeepHandler({});
        SetMessageBoxHandler({});
        CloseActivityLog();
        loggingEnabled = 0;
        CloseProfile();
    }

    // A type of '\0' gives an empty type field, since typeText then has length 0, rather than a
    // one-byte NUL string; selector, host and port are the same for every item.
    static std::shared_ptr<const GopherItem> item(char type, const std::string &display) {
        auto record = std::make_shared<GopherItem>();
        const std::string typeText(type ? 1 : 0, type);
        record->assign({typeText, display, "/sel", "gopher.example", "70", "", ""});
        return record;
    }

    // Chooses an item and gives back everything that followed: messages (which must have
    // been handled before ProcessSelection returned), beeps, message boxes, then the jobs
    // that started, each with its extension and stack size.
    std::vector<std::string> select(const std::shared_ptr<const GopherItem> &chosen,
                                    std::size_t jobsExpected) {
        events.clear();
        // Only jobs appended after this count belong to this call, so the jobs reported start at
        // index before.
        const std::size_t before = startedCount();
        ProcessSelection(chosen, state);
        // Taken before waiting, so events raised during ProcessSelection come first and the jobs
        // are appended after them.
        std::vector<std::string> seen = events;
        // With jobsExpected 0 the condition already holds and the wait returns at once.
        EXPECT_TRUE(ServeUntil([&] { return startedCount() >= before + jobsExpected; }));
        // An extra 30 ms lets a job that should not start show up and fail the comparison.
        ServeMessagesFor(30); // long enough for a job that should not have started
        std::lock_guard lock(startedMutex);
        for (std::size_t i = before; i < startedJobs.size(); ++i) {
            const StartedJob &job = startedJobs[i];
            seen.push_back("job " + job.name + " \"" + job.record->fileExtension + "\" " +
                           std::to_string(job.stackSize));
        }
        return seen;
    }

    TempDir dir;
    StatusWindow window;
    std::shared_ptr<MenuWindowState> state = std::make_shared<MenuWindowState>();
    std::vector<std::string> events;
    TransferJobs previousJobs;
};

// Every type with the profile empty, so each extension is its row's default.
TEST_F(ProcessSelectionTest, EachTypeDoesWhatItsRowSays) {
    const std::string shown = "\"Chosen item\" 0";
    const struct {
        char type;
        std::vector<std::string> outcome;
        const char *extension; // the window's fileExtension afterwards
    } cases[] = {
        {'0', {"message " + std::to_string(UM_OPENTEXT.number) + " 0 0"}, ""},
        {'1', {"message " + std::to_string(UM_OPENCHILDMENU.number) + " " + shown}, ""},
        {'2', {"message " + std::to_string(UM_CSOSEARCH.number) + " " + shown}, ""},
        {'3', {"beep 100 100"}, ""},
        {'4', {"job fetchBinary \".HQX\" 20000"}, ".HQX"},
        {'5', {"job fetchBinary \".ZIP\" 20000"}, ".ZIP"},
        {'6', {"job fetchUuencoded \".UUE\" 20000"}, ".UUE"},
        {'7', {"message " + std::to_string(UM_INDEXSEARCH.number) + " " + shown}, ""},
        {'8', {"job startTelnet \"\" 20000"}, ""},
        {'9', {"job fetchBinary \".BIN\" 20000"}, ".BIN"},
        {'g', {"job viewImage \".GIF\" 20000"}, ".GIF"},
        {'I', {"job viewImage \".GIF\" 20000"}, ".GIF"},
        {':', {"job viewImage \".GIF\" 20000"}, ".GIF"},
        {';', {"job viewVideo \".AVI\" 20000"}, ".AVI"},
        {'<', {"job playSound \".WAV\" 20000"}, ".WAV"},
        {'s', {"job playSound \".WAV\" 20000"}, ".WAV"},
        {'+', {"beep 100 100"}, ""},
        {'h', {"box \"WWW Servers are not supported in this release\" icon 0"}, ""},
        {'T', {"job startTn3270 \"\" 20000"}, ""},
        {'i', {}, ""},
        {'e', {}, ""},
        {'G', {}, ""},
        {'\0', {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("type '") + c.type + "'");
        // Left over from an earlier selection: every call starts from an empty extension.
        state->fileExtension = ".OLD";
        const std::size_t logged = logTexts().size();
        const auto chosen = item(c.type, "Chosen item");
        // A case expects one job only when its first outcome starts with "job ": '4' waits for
        // one, while 'h' and 'i' wait for none.
        const bool startsJob = !c.outcome.empty() && c.outcome[0].starts_with("job ");
        EXPECT_EQ(select(chosen, startsJob ? 1 : 0), c.outcome);
        EXPECT_EQ(state->fileExtension, c.extension);

        const auto texts = logTexts();
        // Exactly one new line per selection, also for types that do nothing, such as 'i' and
        // '\0'.
        ASSERT_EQ(texts.size(), logged + 1);
        EXPECT_EQ(texts.back(), "ProcessSelection:Chosen item");
    }
}

// A job carries the item, the window and the extension it was started with.
TEST_F(ProcessSelectionTest, AJobKeepsWhatItWasStartedWith) {
    const auto image = item(':', "Picture of the day");
    // ':' starts viewImage with the default .GIF.
    ASSERT_EQ(select(image, 1), std::vector<std::string>{"job viewImage \".GIF\" 20000"});
    // A second selection rewrites the window's field, never the first job's copy.
    ASSERT_EQ(select(item('9', "Archive"), 1),
              std::vector<std::string>{"job fetchBinary \".BIN\" 20000"});
    // '8' starts a job with an empty extension, so the window's field is left empty.
    select(item('8', "Terminal"), 1);
    EXPECT_EQ(state->fileExtension, "");

    // Job threads append under the same lock, so it is held while the records are read.
    std::lock_guard lock(startedMutex);
    ASSERT_EQ(startedJobs.size(), 3u);
    EXPECT_EQ(startedJobs[0].record->fileExtension, ".GIF");
    // The record holds the very item and window state passed in, compared by pointer.
    EXPECT_EQ(startedJobs[0].record->item, image);
    EXPECT_EQ(startedJobs[0].record->state, state);
    EXPECT_EQ(startedJobs[1].record->fileExtension, ".BIN");
}

// A stored value wins over the default, also when it is empty or has no dot.
TEST_F(ProcessSelectionTest, ExtensionsComeFromTheProfile) {
    WriteSetting("FileImage", ".PNG");
    WriteSetting("FileSound", "au");
    WriteSetting("FileMacBin", "");
    // ':' reads FileImage, '<' and 's' share FileSound, '4' reads FileMacBin, whose stored empty
    // string still wins, and '5' has nothing stored, so it falls back to .ZIP.
    const struct {
        char type;
        const char *job;
    } cases[] = {
        {':', "job viewImage \".PNG\" 20000"},   {'<', "job playSound \"au\" 20000"},
        {'s', "job playSound \"au\" 20000"},     {'4', "job fetchBinary \"\" 20000"},
        {'5', "job fetchBinary \".ZIP\" 20000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("type '") + c.type + "'");
        EXPECT_EQ(select(item(c.type, "Item"), 1), std::vector<std::string>{c.job});
    }
}

// Until the part that builds a job installs it, its types fill the extension and stop.
TEST_F(ProcessSelectionTest, AJobNotYetInstalledStartsNothing) {
    // With every slot empty, each job type below is selected but no body runs, so select waits for
    // 0 jobs.
    transferJobs = {};
    for (char type : {'4', '6', '8', ':', ';', 's', 'T'}) {
        SCOPED_TRACE(std::string("type '") + type + "'");
        EXPECT_EQ(select(item(type, "Item"), 0), std::vector<std::string>{});
    }
    // After the loop the field holds the last type's extension; 'T' has an empty one.
    EXPECT_EQ(state->fileExtension, "");
    select(item('g', "Item"), 0);
    // 'g' still sets .GIF, which shows the extension is filled before the missing job is found.
    EXPECT_EQ(state->fileExtension, ".GIF");
}

// The refusal belongs to the main window even while another top-level window is active.
TEST_F(ProcessSelectionTest, TheWwwRefusalBelongsToTheMainWindow) {
    QWidget main;
    QWidget other;
    // Registers main as the owner the refusal box should use, while other is shown and made the
    // active window.
    SetMainWindowWidget(&main);
    other.show();
    other.activateWindow();
    QWidget *owner = nullptr;
    SetMessageBoxHandler([&](QWidget *w, const QString &, QMessageBox::Icon) { owner = w; });
    ProcessSelection(item('h', "Web page"), state);
    // Cleared before the check, so the setting does not outlive the local main widget.
    SetMainWindowWidget(nullptr);
    EXPECT_EQ(owner, &main);
}

} // namespace
