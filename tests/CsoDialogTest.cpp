// The phone-book search: the query line, the dialog with its job against a scripted
// nameserver, and what the job leaves behind.

#include "menuwin/CsoDialog.h"

#include "article/TextView.h"
#include "shell/UiSeams.h"
#include "tests/support/CsoPeer.h"
#include "tests/support/Pump.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"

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

CsoEntry person(const std::string &name, const std::string &title) {
    return {{"name", name}, {"title", title}, {"department", "Physics"}};
}

bool noReplyFiles() {
    for (const auto &entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind("cso", 0) == 0)
            return false;
    return true;
}

bool slotsFree() {
    for (const auto &slot : connectionSlots)
        if (slot.busy.load() != 0)
            return false;
    return true;
}

class CsoDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousBeep = SetBeepHandler([this](int, int) { ++beeps; });
        previousHelp = SetHelpPanelHandler([this](int panel) { panels.push_back(panel); });
        item->assign({"2", "Phone book", "", "127.0.0.1", std::to_string(peer.port()), ""});
        dialog = std::make_unique<CsoDialog>(nullptr, item);
        dialog->show();
    }
    void TearDown() override {
        dialog.reset();
        detail::exchangeIdleLimitMs = 60000;
        SetBeepHandler(previousBeep);
        SetHelpPanelHandler(previousHelp);
    }

    // Presses OK and waits for the query to end.
    void ask(const QString &name) {
        dialog->nameField()->setText(name);
        dialog->okButton()->click();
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
    EXPECT_EQ(peer.lines(), (Lines{"\r\n", "query Name=\"lee\"\r\n", "quit\r\n"}));
    EXPECT_EQ(results(), "There were 2 matches to your request.\n"
                         "name: Ann Lee\ntitle: Librarian\ndepartment: Physics\n"
                         "name: Bo Lee\ntitle: Dean\ndepartment: Physics\n"
                         "Ok.\n\n");
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("lee"));
    EXPECT_TRUE(noReplyFiles());
    EXPECT_TRUE(slotsFree());
    EXPECT_EQ(peer.connections(), 1);

    // The fields stay for the next query; each query shows only its own reply.
    dialog->phoneField()->setText(QStringLiteral("x"));
    ask(QStringLiteral("park"));
    EXPECT_EQ(peer.lines().at(4), "query Name=\"park\" Phone=\"x\"\r\n");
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
    dialog->okButton()->click();
    EXPECT_EQ(beeps, 1);
    peer.splitReplies(10, 400);
    dialog->nameField()->setText(QStringLiteral("lee"));
    dialog->okButton()->click();
    EXPECT_EQ(dialog->cursor().shape(), Qt::WaitCursor);
    dialog->okButton()->click();
    EXPECT_EQ(beeps, 2);
    ASSERT_TRUE(ServeUntil([&] { return dialog->query()->busy.load() == 0; }, 10000));
    ServeUntil([&] { return dialog->cursor().shape() != Qt::WaitCursor; });
    EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(peer.lines().size(), 3u);
}

TEST_F(CsoDialogTest, ASilentServerIsLeftAfterTheTimeLimit) {
    detail::exchangeIdleLimitMs = 300;
    ask(QStringLiteral("lee"));
    const std::string before = results();
    peer.fallSilent();
    ask(QStringLiteral("lee"));
    EXPECT_EQ(results(), before);       // nothing came: the last reply stays
    EXPECT_EQ(peer.lines().size(), 4u); // the greeting only; no query to a silent server
    EXPECT_TRUE(noReplyFiles());
    EXPECT_TRUE(slotsFree());
    ServeUntil([&] { return peer.closedByClient() == 1; });
    EXPECT_EQ(peer.closedByClient(), 1);
}

TEST_F(CsoDialogTest, ClosingTheDialogDuringAQueryLeavesNothingBehind) {
    peer.splitReplies(10, 400);
    dialog->nameField()->setText(QStringLiteral("lee"));
    dialog->okButton()->click();
    const std::shared_ptr<CsoQuery> query = dialog->query();
    QPointer<TextView> view = dialog->resultsView();
    // Closed while the greeting's reply is on its way.
    ASSERT_TRUE(ServeUntil([&] { return peer.lines().size() == 1; }));
    dialog.reset();
    ASSERT_TRUE(view.isNull());
    ASSERT_TRUE(ServeUntil([&] { return query->busy.load() == 0; }, 10000));
    EXPECT_TRUE(noReplyFiles());
    EXPECT_TRUE(slotsFree());
    ServeUntil([&] { return peer.closedByClient() == 1; });
    EXPECT_EQ(peer.closedByClient(), 1);
    EXPECT_EQ(peer.lines(), Lines{"\r\n"}); // no query after the close
}

TEST_F(CsoDialogTest, AnUnreachableServerLeavesTheViewAsItWas) {
    ask(QStringLiteral("nobody"));
    item->setField(GopherItem::Port, "1"); // the dialog's item now names a port nobody serves
    dialog->okButton()->click();
    ASSERT_TRUE(ServeUntil([&] { return dialog->query()->busy.load() == 0; }));
    EXPECT_EQ(results(), "501:No matches to your query.\n\n");
    EXPECT_TRUE(noReplyFiles());
    EXPECT_TRUE(slotsFree());
}

} // namespace
