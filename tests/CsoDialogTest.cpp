// The phone-book search: the query line, the dialog with its job against a scripted
// nameserver, and what the job leaves behind.

#include "menuwin/CsoDialog.h"

#include "menuwin/SearchDialog.h"

#include "platform/UiSeams.h"
#include "tests/support/CsoPeer.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "widgets/TextView.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Terms follow the Name, Phone, Address, EMail order whichever fields are filled. A quote, CR, LF,
// tab or DEL each becomes one blank, so "a\r\nquit" gives "a  quit" with two blanks. With nothing
// filled, the result is a bare "query" without CRLF.
TEST(CsoQueryLineTest, FilledFieldsMakeTermsInTheirFixedOrder) {
    struct Case {
        const char *name;
        const char *fields[4]; // name, phone, address, e-mail
        std::string line;
    } cases[] = {
        {"only phone", {"", "555-1234", "", ""}, "query Phone=\"555-1234\"\r\n"},
        {"name and e-mail",
         {"Ann", "", "", "ann@x.org"},
         "query Name=\"Ann\" EMail=\"ann@x.org\"\r\n"},
        {"all four",
         {"Ann", "1", "Main St", "a@b"},
         "query Name=\"Ann\" Phone=\"1\" Address=\"Main St\" EMail=\"a@b\"\r\n"},
        {"blanks stay inside the value", {"Ann  Lee ", "", "", ""}, "query Name=\"Ann  Lee \"\r\n"},
        {"a quote cannot end the value", {"a\" quit", "", "", ""}, "query Name=\"a  quit\"\r\n"},
        {"CR and LF cannot start a command",
         {"a\r\nquit", "", "x\ty\x7f", ""},
         "query Name=\"a  quit\" Address=\"x y \"\r\n"},
        {"nothing filled", {"", "", "", ""}, "query"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildCsoQueryLine(c.fields[0], c.fields[1], c.fields[2], c.fields[3]), c.line)
            << c.name;
}

// Every entry shares one department, so a name query matches on the name alone.
CsoEntry person(const std::string &name, const std::string &title) {
    return {{"name", name}, {"title", title}, {"department", "Physics"}};
}

// A reply file is any entry in the working directory (the test's temporary one) whose name starts
// with "cso"; rfind at position 0 is a prefix test.
bool noReplyFiles() {
    for (const auto &entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind("cso", 0) == 0)
            return false;
    return true;
}

class CsoDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Beeps and help panels are counted here instead of reaching the platform; TearDown puts
        // the previous handlers back.
        previousBeep = SetBeepHandler([this](int, int) { ++beeps; });
        previousHelp = SetHelpPanelHandler([this](int panel) { panels.push_back(panel); });
        item->assign({"2", "Phone book", "", "127.0.0.1", std::to_string(peer.port()), ""});
        dialog = std::make_unique<CsoDialog>(nullptr, item);
        dialog->show();
    }
    void TearDown() override {
        // The dialog goes first, then the idle limit is reset to a minute, since one test lowers
        // it to 300 ms.
        dialog.reset();
        detail::exchangeIdleLimitMs = 60000;
        SetBeepHandler(previousBeep);
        SetHelpPanelHandler(previousHelp);
    }

    // Presses OK and waits for the query to end.
    void ask(const QString &name) {
        dialog->nameField()->setText(name);
        dialog->okButton()->click();
        // Waits up to 10 s for the query's busy flag to clear, then serves pending messages so the
        // view holds the reply.
        ASSERT_TRUE(ServeUntil([&] { return dialog->query()->busy.load() == 0; }, 10000));
        ServeMessagesFor();
    }
    std::string results() const { return dialog->resultsView()->toPlainText().toStdString(); }

    TempDir dir;
    CsoPeer peer{
        {person("Ann Lee", "Librarian"), person("Bo Lee", "Dean"), person("Cy Park", "Porter")}};
    std::shared_ptr<GopherItem> item = std::make_shared<GopherItem>();
    std::unique_ptr<CsoDialog> dialog;
    int beeps = 0;
    std::vector<int> panels;
    BeepHandler previousBeep;
    HelpPanelHandler previousHelp;
};

TEST_F(CsoDialogTest, ANameQueryShowsTheCleanedReplyAndKeepsTheFields) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("CSO Phone Book Search"));
    EXPECT_EQ(dialog->nameField()->maxLength(), 255);
    ask(QStringLiteral("lee"));
    // One connection: an empty greeting line, the query, then quit.
    EXPECT_EQ(peer.lines(), (Lines{"\r\n", "query Name=\"lee\"\r\n", "quit\r\n"}));
    EXPECT_EQ(results(), "There were 2 matches to your request.\n"
                         "name: Ann Lee\ntitle: Librarian\ndepartment: Physics\n"
                         "name: Bo Lee\ntitle: Dean\ndepartment: Physics\n"
                         "Ok.\n\n");
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("lee"));
    EXPECT_TRUE(noReplyFiles());
    EXPECT_TRUE(SlotsFree());
    EXPECT_EQ(peer.connections(), 1);

    // The fields stay for the next query; each query shows only its own reply.
    dialog->phoneField()->setText(QStringLiteral("x"));
    ask(QStringLiteral("park"));
    EXPECT_EQ(peer.lines().at(4), "query Name=\"park\" Phone=\"x\"\r\n");
    // The 501 reply replaces the first answer instead of being added below it.
    EXPECT_EQ(results(), "501:No matches to your query.\n\n");

    dialog->helpButton()->click();
    EXPECT_EQ(panels, std::vector<int>{kCsoHelpPanel});
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CsoDialogTest, EntryNumbersOfTwoDigitsAndSplitRepliesAreShownWhole) {
    std::vector<CsoEntry> many;
    for (int i = 1; i <= 11; ++i)
        many.push_back({{"name", "Lee " + std::to_string(i)}});
    CsoPeer big(many);
    big.splitReplies(150, 300); // inside the entry lines
    // The shared item is changed in place, and the dialog is rebuilt so it points at the larger
    // peer.
    item->setField(GopherItem::Port, std::to_string(big.port()));
    dialog = std::make_unique<CsoDialog>(nullptr, item);
    dialog->show();
    ask(QStringLiteral("Lee"));
    std::string expected = "There were 11 matches to your request.\n";
    for (int i = 1; i <= 11; ++i)
        expected += "name: Lee " + std::to_string(i) + "\n";
    EXPECT_EQ(results(), expected + "Ok.\n\n");
    EXPECT_EQ(big.lines().back(), "quit\r\n");
}

TEST_F(CsoDialogTest, NothingToAskOrAQueryStillRunningOnlyBeeps) {
    // Every field is empty, so OK only beeps.
    dialog->okButton()->click();
    EXPECT_EQ(beeps, 1);
    // Split replies keep the query running long enough for the second OK to arrive while it is
    // busy.
    peer.splitReplies(10, 400);
    dialog->nameField()->setText(QStringLiteral("lee"));
    dialog->okButton()->click();
    EXPECT_EQ(dialog->cursor().shape(), Qt::WaitCursor);
    dialog->okButton()->click();
    // The second click only beeps; one connection and three lines show no second query started.
    EXPECT_EQ(beeps, 2);
    ASSERT_TRUE(ServeUntil([&] { return dialog->query()->busy.load() == 0; }, 10000));
    ServeUntil([&] { return dialog->cursor().shape() != Qt::WaitCursor; });
    EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(peer.lines().size(), 3u);
}

struct FailureCase {
    const char *name;
    std::vector<PeerStep> script; // empty: a port that refuses
    const char *shown;            // the view once the query has failed; "%s" is the server
};

// Each failure says what went wrong in the view, and nothing of the last answer is left
// where it would read as this query's.
TEST_F(CsoDialogTest, AFailedQueryShowsItsReasonInPlaceOfTheLastAnswer) {
    // 300 ms lets the silent peers fail quickly; TearDown restores 60000.
    detail::exchangeIdleLimitMs = 300;
    const std::string greeting = "598::command not recognized.\r\n";
    // A step that keeps the connection open until the client closes it, for up to 10 s.
    const auto held = peer::awaitClientClose(10000);
    const FailureCase cases[] = {
        {"cannot connect", {}, "Cannot connect to %s\n"},
        {"silent from the start", {peer::readLine(), held}, "No reply from %s\n"},
        {"closed without a byte", {peer::readLine(), peer::close()}, "No reply from %s\n"},
        {"silent after the greeting",
         {peer::readLine(), peer::send(greeting), peer::readLine(), held},
         "No reply from %s\n"},
        {"the greeting broken off",
         {peer::readLine(), peer::send("598::command"), peer::close()},
         "Reply from %s broken off\n"},
        {"the answer broken off",
         {peer::readLine(), peer::send(greeting), peer::readLine(),
          peer::send("102:There were 2 matches to your request.\r\n"
                     "-200:1:         name: Ann Lee\r\n-200:2:         na"),
          peer::close()},
         "Reply from %s broken off\nThere were 2 matches to your request.\nname: Ann Lee\nna\n"},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        item->setField(GopherItem::Port, std::to_string(peer.port()));
        ask(QStringLiteral("lee"));
        // Each case starts from a good answer, so the failure view is seen to replace it; in the
        // last case "Ann Lee" returns only inside the broken-off reply.
        ASSERT_NE(results().find("Ann Lee"), std::string::npos);

        RefusingPort refusing;
        std::unique_ptr<ScriptedPeer> server;
        // An empty script means the query is sent to the refusing port instead.
        if (!c.script.empty())
            server = std::make_unique<ScriptedPeer>(c.script);
        const int port = server ? server->port() : refusing.port();
        // The dialog shares this item, so changing its port sends the next query elsewhere without
        // a new dialog.
        item->setField(GopherItem::Port, std::to_string(port));
        ask(QStringLiteral("lee"));
        std::string shown = c.shown;
        shown.replace(shown.find("%s"), 2, "127.0.0.1:" + std::to_string(port));
        EXPECT_EQ(results(), shown);
        EXPECT_TRUE(noReplyFiles());
        EXPECT_TRUE(SlotsFree());
        if (server) {
            // Waits until the scripted server has run every one of its steps.
            EXPECT_TRUE(ServeUntil([&] { return server->finished(); }));
        }
    }
}

// A directory gone from under the program (root may write anywhere else) leaves no place
// for the reply: the view says so, the last answer does not stay, nothing is asked.
TEST_F(CsoDialogTest, AReplyThatCannotBeStoredIsNamedAndNothingIsAsked) {
    ask(QStringLiteral("lee"));
    ASSERT_NE(results().find("Ann Lee"), std::string::npos);
    // Lines the peer has received so far; an unchanged count later shows that no query was sent.
    const std::size_t asked = peer.lines().size();
    fs::create_directory("gone");
    fs::current_path("gone");
    // Entering the directory and then removing it leaves the process in a deleted working
    // directory.
    fs::remove(fs::current_path());
    ask(QStringLiteral("lee"));
    // Goes back to the temporary directory so it can be cleaned up.
    fs::current_path(dir.path());
    EXPECT_EQ(results(), "The reply could not be stored: the current directory is not writable\n");
    EXPECT_EQ(peer.lines().size(), asked);
    EXPECT_TRUE(SlotsFree());
}

enum class Waiting { ForSlot, ForConnect, ForGreeting, ForAnswer };

// With the usual limit of a minute for every wait, only the close can end these within the
// test: the slot comes back and the server sees its connection closed at once.
TEST_F(CsoDialogTest, CancelEndsAQueryWhateverItWaitsFor) {
    // A minute for every wait means only the cancel can end each case within the test.
    ASSERT_EQ(detail::exchangeIdleLimitMs.load(), 60000);
    const auto held = peer::awaitClientClose(60000);
    const struct {
        const char *name;
        Waiting waiting;
    } cases[] = {{"waiting for a slot", Waiting::ForSlot},
                 {"waiting for the connect", Waiting::ForConnect},
                 {"waiting for the greeting's reply", Waiting::ForGreeting},
                 {"waiting for the answer", Waiting::ForAnswer}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // In the answer case, the peer answers the greeting and reads the query before holding;
        // otherwise it holds after the first line.
        ScriptedPeer server(c.waiting == Waiting::ForAnswer
                                ? std::vector<PeerStep>{peer::readLine(), peer::send("598::x\r\n"),
                                                        peer::readLine(), held}
                                : std::vector<PeerStep>{peer::readLine(), held});
        // Used only in the connect case, so that the connect itself is what the query waits on.
        UnansweredPort unanswered;
        std::vector<int> taken;
        if (c.waiting == Waiting::ForSlot)
            while (taken.size() < std::size_t(activeConnectionSlots.load()))
                taken.push_back(NetGetConnection());
        const int port = c.waiting == Waiting::ForConnect ? unanswered.port() : server.port();
        item->setField(GopherItem::Port, std::to_string(port));
        // A new dialog for each case, since the cancel hides the previous one.
        dialog = std::make_unique<CsoDialog>(nullptr, item);
        dialog->show();
        dialog->nameField()->setText(QStringLiteral("lee"));
        dialog->okButton()->click();
        // Kept past the cancel so its busy flag can still be read.
        const std::shared_ptr<CsoQuery> query = dialog->query();
        if (c.waiting == Waiting::ForGreeting || c.waiting == Waiting::ForAnswer) {
            // The greeting case waits for the greeting line; the answer case also waits for the
            // query line.
            const std::size_t lines = c.waiting == Waiting::ForAnswer ? 2 : 1;
            ASSERT_TRUE(ServeUntil([&] { return server.linesSoFar() == lines; }));
        }
        ServeMessagesFor(300); // well inside the wait

        dialog->cancelButton()->click();
        EXPECT_FALSE(dialog->isVisible());
        // The busy flag clears within 3 s, far inside the minute-long wait.
        EXPECT_TRUE(ServeUntil([&] { return query->busy.load() == 0; }, 3000));
        for (const int slot : taken)
            NetReleaseConnection(slot);
        EXPECT_TRUE(SlotsFree());
        if (c.waiting == Waiting::ForGreeting || c.waiting == Waiting::ForAnswer) {
            EXPECT_TRUE(ServeUntil([&] { return server.finished(); }, 3000));
        }
        EXPECT_TRUE(noReplyFiles());
        EXPECT_EQ(results(), ""); // emptied at the start, and nothing shown after the close
    }
}

TEST_F(CsoDialogTest, ClosingTheDialogDuringAQueryLeavesNothingBehind) {
    peer.splitReplies(10, 400);
    dialog->nameField()->setText(QStringLiteral("lee"));
    dialog->okButton()->click();
    const std::shared_ptr<CsoQuery> query = dialog->query();
    // The QPointer turns null once the view is deleted along with the dialog.
    QPointer<TextView> view = dialog->resultsView();
    // Closed while the greeting's reply is on its way.
    ASSERT_TRUE(ServeUntil([&] { return peer.lines().size() == 1; }));
    // The dialog is destroyed while the job runs; the query outlives it through the shared pointer
    // held above.
    dialog.reset();
    ASSERT_TRUE(view.isNull());
    ASSERT_TRUE(ServeUntil([&] { return query->busy.load() == 0; }, 10000));
    EXPECT_TRUE(noReplyFiles());
    EXPECT_TRUE(SlotsFree());
    // The peer sees the client close exactly once and receives only the greeting.
    ServeUntil([&] { return peer.closedByClient() == 1; });
    EXPECT_EQ(peer.closedByClient(), 1);
    EXPECT_EQ(peer.lines(), Lines{"\r\n"}); // no query after the close
}

// The query keeps 255 bytes of each field: the field holds no more than that, never half a
// character, and what it shows is what is sent.
TEST_F(CsoDialogTest, AFieldHoldsWhatTheQueryKeepsCountedInBytes) {
    const QString e = QStringLiteral("\u00e9");         // 2 bytes in UTF-8
    const QString euro = QStringLiteral("\u20ac");      // 3 bytes
    const QString smile = QStringLiteral("\U0001F600"); // 4 bytes, two UTF-16 units
    const QString a254 = QString(254, u'a');
    // 200 two-byte characters keep 127 (254 bytes), because a 128th would make 256. 253 ASCII plus
    // the four-byte smile would be 257, so the smile is dropped whole. A euro after 254 would also
    // be 257. Of "bc" inserted at 10, only "b" fits, giving 255.
    struct Case {
        const char *name;
        QString text; // set as a whole
        int cursor;   // then, at this position (-1: none), `typed` is inserted
        QString typed;
        QString kept;
    } cases[] = {
        {"two-byte characters", e.repeated(200), -1, {}, e.repeated(127)},
        {"a four-byte character that would not fit whole",
         QString(253, u'a') + smile,
         -1,
         {},
         QString(253, u'a')},
        {"typing past the limit at the end", a254, 254, euro, a254},
        {"typing past the limit in the middle", a254, 10, QStringLiteral("bc"),
         QString(10, u'a') + u'b' + QString(244, u'a')},
        {"a pasted line end becomes a blank",
         QStringLiteral("Ann\r\nLee"),
         -1,
         {},
         QStringLiteral("Ann  Lee")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit *field = dialog->nameField();
        field->setText(c.text);
        if (c.cursor >= 0) {
            field->setCursorPosition(c.cursor);
            field->insert(c.typed);
        }
        EXPECT_EQ(field->text(), c.kept);
        // Never more than 255 bytes in UTF-8.
        EXPECT_LE(field->text().toUtf8().size(), 255);
        // What is sent is exactly the UTF-8 of what the field shows, so nothing is cut on the way
        // out.
        EXPECT_EQ(SearchTextBytes(field->text()), field->text().toUtf8().toStdString());
    }
    // The sent query carries the same 127 characters the field keeps.
    ask(e.repeated(200));
    EXPECT_EQ(peer.lines().at(1),
              "query Name=\"" + e.repeated(127).toUtf8().toStdString() + "\"\r\n");
}

} // namespace
