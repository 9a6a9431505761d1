#include "shell/ServerDialog.h"

#include "gopher/BookmarkFile.h"
#include "gopher/PublicServers.h"
#include "platform/ActivityLog.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string S(1, kServerSeparator);

// Every file the process writes from here on fails past its first byte: a full disk, and
// one that stops root as well as anybody else.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

void makeCache(long number, const std::string &server) {
    fs::create_directories(std::to_string(number));
    WriteFile(std::to_string(number) + "/marker.txt", server);
}

std::string cacheOwner(long number) {
    const fs::path marker = std::to_string(number) + "/marker.txt";
    return fs::exists(marker) ? ReadFile(marker) : "(none)";
}

// Types text into the widget key by key, as the user would.
void type(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void clearField(QLineEdit *field) {
    field->selectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &del);
}

QStringList rows(const ServerDialog &dialog) {
    QStringList texts;
    for (int row = 0; row < dialog.serverList()->count(); ++row)
        texts << dialog.serverList()->item(row)->text();
    return texts;
}

int selectedRow(const ServerDialog &dialog) {
    const QList<QListWidgetItem *> selected = dialog.serverList()->selectedItems();
    return selected.isEmpty() ? -1 : dialog.serverList()->row(selected.front());
}

class ServerDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        SetBeepHandler([this](int hz, int ms) { beeps.push_back({hz, ms}); });
        SetHelpPanelHandler([this](int panel) { helpPanels.push_back(panel); });
        SetMessageBoxHandler([this](QWidget *, const QString &text, QMessageBox::Icon icon) {
            messages.push_back(text);
            icons.push_back(icon);
        });
    }
    void TearDown() override {
        SetBeepHandler({});
        SetHelpPanelHandler({});
        SetMessageBoxHandler({});
        CloseProfile();
        CloseActivityLog();
        loggingEnabled = 0;
    }

    // Five servers s0..s4 as the dialog writes them, each with its cache.
    void fiveServers() {
        std::string file;
        for (int i = 0; i < 5; ++i) {
            file += "s" + std::to_string(i) + S + std::to_string(i) + "\n";
            makeCache(i, "s" + std::to_string(i));
        }
        WriteFile(kServerFileName, file);
    }

    // Every server in the file finds its own cache under the number the lookup gives it.
    void expectFileAndCacheAgree() {
        for (const ServerEntry &entry : ReadServerFile()) {
            EXPECT_EQ(ServerDirectoryNumber(entry.name), entry.number) << entry.name;
            EXPECT_EQ(cacheOwner(entry.number), entry.name);
        }
    }

    TempDir dir;
    std::vector<std::pair<int, int>> beeps;
    std::vector<int> helpPanels;
    QStringList messages;
    std::vector<QMessageBox::Icon> icons;
};

TEST_F(ServerDialogTest, OpensWithTheFileInOrderAndTheStoredServerSelected) {
    WriteFile(kServerFileName, "gopher.example.org" + S + "0\r\ngopher.example" + S +
                                   "1\nloose line\nOther" + S + "2\n");
    struct Case {
        const char *server;
        int row; // -1: nothing selected
    };
    const std::vector<Case> cases = {
        {"gopher.example", 1}, // the same name, though a longer one begins with it
        {"other", 3},          // ignoring case
        {"GOPHER.EXAMPLE.O", 0},
        {"", -1},
        {"elsewhere", -1},
    };
    for (const Case &c : cases) {
        WriteSetting("Server", c.server);
        ServerDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Select Tarvel Server");
        EXPECT_EQ(rows(dialog),
                  (QStringList{"gopher.example.org", "gopher.example", "loose line", "Other"}));
        EXPECT_EQ(selectedRow(dialog), c.row) << c.server;
        EXPECT_EQ(dialog.nameField()->text(),
                  c.row < 0 ? QString() : dialog.serverList()->item(c.row)->text());
    }

    fs::remove(kServerFileName);
    WriteSetting("Server", "gopher.example");
    ServerDialog empty;
    EXPECT_EQ(empty.serverList()->count(), 0);
    EXPECT_TRUE(empty.nameField()->text().isEmpty());
}

TEST_F(ServerDialogTest, AddComparesWholeNamesSaysWhyItRefusesAndCancelKeepsTheFile) {
    const std::string file = "Gopher.Example.org" + S + "0\nlocalhost:7081" + S + "1\n";
    WriteFile(kServerFileName, file);
    ServerDialog dialog;
    const struct {
        const char *name;
        bool added;
        const char *note;
    } cases[] = {
        {"localhost", true, ""},
        {"gopher.example", true, ""},
        {"GOPHER.EXAMPLE.ORG", false, "GOPHER.EXAMPLE.ORG is already in the list."},
        {"localhost:7081", false, "localhost:7081 is already in the list."},
        {"LocalHost", false, "LocalHost is already in the list."},
        {"", false, "Type the name of the server to add."},
        {"local", true, ""},
    };
    QStringList expected = {"Gopher.Example.org", "localhost:7081"};
    for (const auto &c : cases) {
        clearField(dialog.nameField());
        type(dialog.nameField(), QString::fromUtf8(c.name));
        dialog.addButton()->click();
        if (c.added)
            expected << QString::fromUtf8(c.name);
        EXPECT_EQ(rows(dialog), expected) << c.name;
        EXPECT_EQ(dialog.addNote()->text(), QString::fromUtf8(c.note)) << c.name;
        EXPECT_TRUE(dialog.addNote()->isVisibleTo(&dialog));
    }
    // Typing again clears the reason given for the last refusal.
    dialog.addButton()->click();
    type(dialog.nameField(), QStringLiteral("x"));
    EXPECT_TRUE(dialog.addNote()->text().isEmpty());
    EXPECT_EQ(ReadFile(kServerFileName), file);

    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(ReadFile(kServerFileName), file);
    EXPECT_EQ(ReadSetting("Server", ""), "");
}

TEST_F(ServerDialogTest, OkStoresTheServerInTheProfileFileAndNumbersTheList) {
    loggingEnabled = 1;
    OpenActivityLog();
    WriteFile(kServerFileName, "a" + S + "0\nb" + S + "1\n");
    ServerDialog dialog;
    type(dialog.nameField(), "c:7070");
    dialog.addButton()->click();
    dialog.serverList()->setCurrentRow(1);
    dialog.okButton()->click();

    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(ReadSetting("Server", ""), "b");
    EXPECT_NE(ReadFile("tarvel.ini").find("Server=b"), std::string::npos);
    EXPECT_EQ(ReadFile(kServerFileName), "a" + S + "0\nb" + S + "1\nc:7070" + S + "2\n");
    EXPECT_NE(ReadFile("tarvel.log").find("->Setting Server:b\n"), std::string::npos);
}

// A name typed and confirmed without Add is the server the person chose: OK lists it, as
// Add would have, so that it can be opened.
TEST_F(ServerDialogTest, OkWithANameNotAddedListsItAsAddWould) {
    WriteFile(kServerFileName, "a" + S + "0\n");
    ServerDialog dialog;
    type(dialog.nameField(), "127.0.0.1:7080");
    dialog.okButton()->click();
    EXPECT_EQ(ReadSetting("Server", ""), "127.0.0.1:7080");
    EXPECT_EQ(ReadFile(kServerFileName), "a" + S + "0\n127.0.0.1:7080" + S + "1\n");
    EXPECT_EQ(ServerDirectoryNumber("127.0.0.1:7080"), 1);
}

// A first run has no server to pick: public servers are offered beside the field, and the
// one picked is named, listed and stored as a typed name would be. Once the list holds a
// server they are not offered again.
TEST_F(ServerDialogTest, AFirstRunOffersPublicServersToPickFrom) {
    {
        ServerDialog dialog;
        ASSERT_NE(dialog.publicServers(), nullptr);
        ASSERT_EQ(dialog.publicServers()->count(), int(kPublicServers.size()));
        EXPECT_TRUE(dialog.publicServers()->item(1)->text().startsWith("gopher.quux.org - "));
        dialog.publicServers()->setCurrentRow(1);
        EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("gopher.quux.org"));
        dialog.okButton()->click();
        EXPECT_EQ(ReadSetting("Server", ""), "gopher.quux.org");
        EXPECT_EQ(ReadFile(kServerFileName), "gopher.quux.org" + S + "0\n");
    }
    ServerDialog next;
    EXPECT_EQ(next.publicServers(), nullptr);
}

TEST_F(ServerDialogTest, OkWithAnEmptyNameSavesNothing) {
    const std::string file = "a" + S + "0\n";
    WriteFile(kServerFileName, file);
    WriteSetting("Server", "elsewhere");
    ServerDialog dialog;
    type(dialog.nameField(), "b");
    dialog.addButton()->click();
    clearField(dialog.nameField());
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(ReadFile(kServerFileName), file);
    EXPECT_EQ(ReadSetting("Server", ""), "elsewhere");
}

// Names are kept as the file holds them, also where they are not UTF-8.
TEST_F(ServerDialogTest, OkKeepsTheBytesOfListedNames) {
    const std::string file = "caf\xE9.example" + S + "0\nb" + S + "1\n";
    WriteFile(kServerFileName, file);
    ServerDialog dialog;
    dialog.serverList()->setCurrentRow(0);
    EXPECT_EQ(dialog.nameField()->text(), QString::fromLatin1("caf\xE9.example"));
    dialog.okButton()->click();
    EXPECT_EQ(ReadFile(kServerFileName), file);
    EXPECT_EQ(ReadSetting("Server", ""), "caf\xE9.example");
}

TEST_F(ServerDialogTest, RemoveRenumbersUnderTheWaitPointerAndCancelLeavesFileAndCacheInStep) {
    fiveServers();
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<bool> busyDuringRename;
    const auto original = renameServerDirectory;
    renameServerDirectory = [&](const std::string &from, const std::string &to) {
        renames.emplace_back(from, to);
        const QCursor *cursor = QApplication::overrideCursor();
        busyDuringRename.push_back(serverDialogBusy == 1 && cursor &&
                                   cursor->shape() == Qt::WaitCursor);
        return original(from, to);
    };
    {
        ServerDialog dialog;
        dialog.serverList()->setCurrentRow(2);
        dialog.removeButton()->click();
        EXPECT_EQ(rows(dialog), (QStringList{"s0", "s1", "s3", "s4"}));
        EXPECT_EQ(selectedRow(dialog), -1);
        // Nothing is selected now, so a second click must not take a neighbour along.
        dialog.removeButton()->click();
        EXPECT_EQ(dialog.serverList()->count(), 4);
        dialog.cancelButton()->click();
        EXPECT_EQ(dialog.result(), 0);
    }
    renameServerDirectory = original;

    using Renames = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(renames, (Renames{{"3", "2"}, {"4", "3"}}));
    EXPECT_EQ(busyDuringRename, (std::vector<bool>{true, true}));
    EXPECT_EQ(serverDialogBusy, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>{{100, 100}}));
    EXPECT_EQ(ReadServerFile().size(), 4u);
    EXPECT_FALSE(fs::exists("4"));
    expectFileAndCacheAgree();
}

// Typing over the selection makes the typed name the one Remove acts on: the list entry and
// the cache that go always belong to the same server.
TEST_F(ServerDialogTest, RemoveActsOnTheServerNamedInTheEntryField) {
    fiveServers();
    ServerDialog dialog;
    dialog.serverList()->setCurrentRow(1);
    clearField(dialog.nameField());
    type(dialog.nameField(), "s3");
    EXPECT_EQ(selectedRow(dialog), 3);
    dialog.removeButton()->click();
    EXPECT_EQ(rows(dialog), (QStringList{"s0", "s1", "s2", "s4"}));
    expectFileAndCacheAgree();

    // A name that is not listed: nothing to remove.
    type(dialog.nameField(), "x");
    dialog.removeButton()->click();
    EXPECT_EQ(dialog.serverList()->count(), 4);
    EXPECT_EQ(beeps.size(), 1u);

    // A name added in this dialog has no cache yet: only the list entry goes.
    clearField(dialog.nameField());
    type(dialog.nameField(), "fresh");
    dialog.addButton()->click();
    const std::string file = ReadFile(kServerFileName);
    dialog.removeButton()->click();
    EXPECT_EQ(rows(dialog), (QStringList{"s0", "s1", "s2", "s4"}));
    EXPECT_EQ(ReadFile(kServerFileName), file);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cacheOwner(i), dialog.serverList()->item(i)->text().toStdString());
}

// A window in the work area writes below its cache path: renumbered under it, that path
// would name another server's cache. Remove waits until no such window is open.
TEST_F(ServerDialogTest, RemoveIsRefusedWhileTheWorkAreaHoldsAWindow) {
    fiveServers();
    const std::string file = ReadFile(kServerFileName);
    QMdiArea workArea;
    QMdiSubWindow *window = workArea.addSubWindow(new QWidget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();

    ServerDialog dialog(nullptr, &workArea);
    dialog.serverList()->setCurrentRow(2);
    dialog.removeButton()->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Close the menu and article windows"))
        << messages[0].toStdString();
    EXPECT_EQ(dialog.serverList()->count(), 5);
    EXPECT_EQ(ReadFile(kServerFileName), file);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cacheOwner(i), "s" + std::to_string(i));

    // A server added in this dialog has no cache yet: its entry goes at once.
    type(dialog.nameField(), "fresh");
    dialog.addButton()->click();
    dialog.removeButton()->click();
    EXPECT_EQ(dialog.serverList()->count(), 5);
    EXPECT_EQ(messages.size(), 1u);

    window->close();
    dialog.serverList()->setCurrentRow(2);
    dialog.removeButton()->click();
    EXPECT_EQ(rows(dialog), (QStringList{"s0", "s1", "s3", "s4"}));
    EXPECT_EQ(messages.size(), 1u);
    expectFileAndCacheAgree();
}

TEST_F(ServerDialogTest, ARenameThatFailsIsReportedAndEveryServerKeepsItsCache) {
    fiveServers();
    const auto original = renameServerDirectory;
    renameServerDirectory = [&](const std::string &from, const std::string &to) {
        return from != "4" && original(from, to);
    };
    ServerDialog dialog;
    dialog.serverList()->setCurrentRow(1);
    dialog.removeButton()->click();
    renameServerDirectory = original;

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cache directory 3 could not be freed, so the cache directories "
                           "above it keep their numbers.");
    EXPECT_EQ(icons[0], QMessageBox::Warning);
    EXPECT_EQ(rows(dialog), (QStringList{"s0", "s2", "s3", "s4"}));
    expectFileAndCacheAgree();
    // OK writes the list as the dialog holds it; the numbers stay those of the caches.
    dialog.serverList()->setCurrentRow(0);
    dialog.okButton()->click();
    EXPECT_EQ(ServerDirectoryNumber("s4"), 4);
    expectFileAndCacheAgree();
}

TEST_F(ServerDialogTest, AServerFileThatCannotBeWrittenIsReportedAndKept) {
    fiveServers();
    const std::string before = ReadFile(kServerFileName);
    ServerDialog dialog;
    type(dialog.nameField(), "new.host");
    dialog.addButton()->click();
    dialog.serverList()->setCurrentRow(1);
    {
        FileSizeLimit full;
        dialog.removeButton()->click();
        EXPECT_EQ(dialog.serverList()->count(), 6);
        dialog.okButton()->click();
    }
    EXPECT_EQ(dialog.result(), 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "The server list tarvel.svr could not be written.");
    EXPECT_EQ(icons[1], QMessageBox::Warning);
    EXPECT_EQ(ReadFile(kServerFileName), before);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cacheOwner(i), "s" + std::to_string(i));
}

// The bookmarks' cache paths follow the directories in the same step: when they cannot, the
// server stays, with every cache and every bookmark as it was.
TEST_F(ServerDialogTest, ABookmarkFileThatCannotBeWrittenKeepsTheServerAndEveryCache) {
    fiveServers();
    const std::string servers = ReadFile(kServerFileName);
    const std::string bookmarks = "1Menu\t/m\ts3\t70\t\t3/0/\n";
    WriteFile(kBookmarkFileName, bookmarks);
    ServerDialog dialog;
    dialog.serverList()->setCurrentRow(1);
    {
        FileSizeLimit full;
        dialog.removeButton()->click();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The server was not removed: the bookmark file tarvel.bmk, whose "
                           "cache paths follow the cache directories, could not be written.");
    EXPECT_EQ(icons[0], QMessageBox::Warning);
    EXPECT_EQ(rows(dialog), (QStringList{"s0", "s1", "s2", "s3", "s4"}));
    EXPECT_EQ(ReadFile(kServerFileName), servers);
    EXPECT_EQ(ReadFile(kBookmarkFileName), bookmarks);
    expectFileAndCacheAgree();

    dialog.serverList()->setCurrentRow(1);
    dialog.removeButton()->click();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ReadFile(kBookmarkFileName), "1Menu\t/m\ts3\t70\t\t2/0/\n");
    expectFileAndCacheAgree();
}

TEST_F(ServerDialogTest, HelpShowsPanel104) {
    ServerDialog dialog;
    dialog.helpButton()->click();
    EXPECT_EQ(helpPanels, std::vector<int>{104});
}

} // namespace
