// Save and Append of the article window, driven through its tool bar and Qt's own file
// dialog, offscreen; the question and message boxes are answered and recorded. Failures are
// made real: a directory that is a file, a file size limit standing in for a full disk, and
// a cache file that is not there.
#include "article/SaveArticle.h"
#include "article/DocumentWindow.h"
#include "jobs/MenuWindowState.h"
#include "platform/ActivityLog.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"
#include "widgets/ToolBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

const std::string kArticle = "The article\r\nas the server sent it\n";
constexpr int kSaveButton = 610;
constexpr int kAppendButton = 620;

struct Box {
    QString text;
    QMessageBox::Icon icon;
    bool ownedByMainWindow;
    bool operator==(const Box &) const = default;
};

// Lowers the largest file this process may write, as a full disk would stop a write half
// way; writing past it fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

class SaveArticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        SetMessageBoxHandler([this](QWidget *owner, const QString &text, QMessageBox::Icon icon) {
            boxes.push_back({text, icon, owner == &mainWindow});
        });
        SetQuestionBoxHandler([this](QWidget *owner, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) {
            EXPECT_EQ(owner, window);
            EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            EXPECT_EQ(icon, QMessageBox::Warning);
            questions.push_back(text);
            return answer;
        });
        mainWindow.resize(800, 600);
        mainWindow.show();
        workArea = new QMdiArea(&mainWindow);
        workArea->resize(800, 600);
        fs::create_directories("3");
        WriteFile("3/0.art", kArticle);
        window = CreateDocumentWindow(workArea, QStringLiteral("A document"));
        menu.cachePath = "3/";
        SendMsg(window->handle(), UM_OPENARTICLEWINDOW, &menu, 0);
        window->view()->setPlainText(QString::fromStdString(kArticle));
        fs::create_directories("docs");
        docs = fs::absolute("docs").string() + "/";
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        SetQuestionBoxHandler({});
        CloseProfile();
    }

    // Clicks `button` and plays the user at the file dialog: checks what it proposes, then
    // picks `name` in it (or cancels when there is none).
    void choose(int button, const std::optional<std::string> &name) {
        QTimer::singleShot(0, [this, name] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen.push_back({dialog->windowTitle(), dialog->directory().absolutePath(),
                            dialog->nameFilters().join(';'), dialog->acceptMode()});
            if (!name) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(*name));
            if (fs::exists(*name) || dialog->acceptMode() == QFileDialog::AcceptSave) {
                static_cast<QDialog *>(dialog)->accept();
                return;
            }
            // The open kind refuses a missing name itself; past it, a missing name is a
            // file that went away after the dialog had accepted it.
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        });
        window->toolBar()->buttonWindow(button)->click();
    }

    struct DialogSeen {
        QString title, directory, filter;
        QFileDialog::AcceptMode mode;
    };

    TempDir dir;
    QWidget mainWindow;
    QMdiArea *workArea = nullptr;
    MenuWindowState menu;
    DocumentWindow *window = nullptr;
    std::string docs; // an absolute directory to save into, ending in "/"
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    std::vector<Box> boxes;
    std::vector<QString> questions;
    std::vector<DialogSeen> seen;
};

TEST(SaveArticleNames, ProposedNameAndRememberedDirectory) {
    struct Proposal {
        const char *saveDir, *fileText, *expected;
    } const proposals[] = {
        {"/home/u/docs/", ".TXT", "/home/u/docs/*.TXT"},
        {"/home/u/docs/", "TXT", "/home/u/docs/*.TXT"},
        {"/home/u/docs/", ".DOC", "/home/u/docs/*.DOC"},
        {"", ".TXT", "*.TXT"},
        {"/d/", "TAR.GZ", "/d/*TAR.GZ"}, // a dot anywhere counts
    };
    for (const Proposal &p : proposals)
        EXPECT_EQ(ProposedSaveName(p.saveDir, p.fileText), p.expected) << p.saveDir << p.fileText;

    struct Remembered {
        const char *chosen, *expected;
    } const remembered[] = {
        {"/home/u/docs/news.txt", "/home/u/docs/"},
        {"/news.txt", "/news.txt"}, // the only "/" is the first character
        {"news.txt", "news.txt"},
        {"/a/b/", "/a/b/"},
    };
    for (const Remembered &r : remembered)
        EXPECT_EQ(DirectoryToRemember(r.chosen), r.expected) << r.chosen;
}

TEST_F(SaveArticleTest, SaveAndAppendKeepTheCacheFileNotTheView) {
    // What the user typed into the view must never reach a kept file.
    window->view()->setPlainText(QStringLiteral("edited in the window"));
    const std::string old = "old content\n";
    const QString exists =
        QStringLiteral("This destination exists, would you like to append to it?");
    const QString missing = QStringLiteral("The destination file does not exist");

    struct Case {
        const char *name;
        int button;
        bool existing;
        QMessageBox::StandardButton answer;
        std::optional<std::string> result; // the destination afterwards; none: not there
        std::vector<QString> questions;
        std::vector<Box> boxes;
    } const cases[] = {
        {"save to a new file", kSaveButton, false, QMessageBox::Cancel, kArticle, {}, {}},
        {"save, existing, Yes appends",
         kSaveButton,
         true,
         QMessageBox::Yes,
         old + kArticle,
         {exists},
         {}},
        {"save, existing, No replaces", kSaveButton, true, QMessageBox::No, kArticle, {exists}, {}},
        {"save, existing, Cancel leaves it",
         kSaveButton,
         true,
         QMessageBox::Cancel,
         old,
         {exists},
         {}},
        {"append to an existing file",
         kAppendButton,
         true,
         QMessageBox::Cancel,
         old + kArticle,
         {},
         {}},
        {"append to a missing name",
         kAppendButton,
         false,
         QMessageBox::Cancel,
         std::nullopt,
         {},
         {{missing, QMessageBox::Warning, false}}},
    };
    for (const Case &c : cases) {
        const std::string target = docs + "kept.txt";
        fs::remove(target);
        if (c.existing)
            WriteFile(target, old);
        WriteSetting("SaveDir", "");
        answer = c.answer;
        questions.clear();
        boxes.clear();

        choose(c.button, target);

        EXPECT_EQ(fs::exists(target), c.result.has_value()) << c.name;
        if (c.result) {
            EXPECT_EQ(ReadFile(target), *c.result) << c.name;
        }
        EXPECT_EQ(questions, c.questions) << c.name;
        EXPECT_EQ(boxes, c.boxes) << c.name;
        // Remembered after every confirmed dialog, Cancel in the question included.
        EXPECT_EQ(ReadSetting("SaveDir", ""), docs) << c.name;
    }
    // Nothing but the kept file was left behind in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(docs), fs::directory_iterator()), 0);
}

// The real question names its buttons for what they do, and Enter or Escape, the reflexes of
// someone who did not read it, leave the file as it was.
TEST_F(SaveArticleTest, TheExistingFileQuestionNamesItsButtonsAndLeavesTheFileOnEnterOrEscape) {
    SetQuestionBoxHandler({});
    const std::string target = docs + "kept.txt";
    const std::string old = "old content\n";
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        WriteFile(target, old);
        QStringList texts;
        QString defaultText;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            for (QAbstractButton *button : box->buttons())
                texts.append(button->text());
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
        });
        poll.start();
        choose(kSaveButton, target);

        texts.sort();
        EXPECT_EQ(texts, (QStringList{"&Append", "&Replace", "Cancel"})) << key;
        EXPECT_EQ(defaultText, QStringLiteral("Cancel")) << key;
        EXPECT_EQ(ReadFile(target), old) << key;
    }
}

TEST_F(SaveArticleTest, DialogsProposeTheRememberedDirectoryAndTextFileType) {
    WriteSetting("SaveDir", docs.c_str());
    WriteSetting("FileText", "DOC");
    choose(kSaveButton, std::nullopt);
    WriteSetting("FileText", ".TXT");
    choose(kAppendButton, std::nullopt);

    ASSERT_EQ(seen.size(), 2u);
    const QString directory = QString::fromStdString(docs).chopped(1);
    EXPECT_EQ(seen[0].title, QStringLiteral("Save As"));
    EXPECT_EQ(seen[0].mode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen[0].directory, directory);
    EXPECT_EQ(seen[0].filter, QStringLiteral("*.DOC"));
    EXPECT_EQ(seen[1].title, QStringLiteral("Append To"));
    EXPECT_EQ(seen[1].mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen[1].directory, directory);
    EXPECT_EQ(seen[1].filter, QStringLiteral("*.TXT"));
    // A dialog that was not confirmed writes nothing anywhere.
    EXPECT_EQ(std::distance(fs::directory_iterator(docs), fs::directory_iterator()), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SaveArticleTest, FailuresReportTheErrnoAndLeaveTheOldFileAlone) {
    const std::string old = "the user's own file\n";
    const std::string large(64 * 1024, 'x');
    WriteFile("big.art", large);
    WriteFile("plain", "not a directory");
    const std::string kept = docs + "kept.txt";

    struct Case {
        const char *name;
        void (*operation)(const std::string &, const std::string &, QWidget *);
        std::string destination, source;
        rlim_t limit; // 0: none
        QString message;
    } const cases[] = {
        {"directory that is a file", SaveArticle, "plain/kept.txt", "3/0.art", 0,
         QStringLiteral("Save Failed with error %1").arg(ENOTDIR)},
        {"disk full while replacing", SaveArticle, kept, "big.art", 4096,
         QStringLiteral("Save Failed with error %1").arg(EFBIG)},
        {"disk full while appending", AppendArticle, kept, "big.art", 4096,
         QStringLiteral("Append Failed with error %1").arg(EFBIG)},
        {"cache file missing, save", SaveArticle, kept, "3/9.art", 0,
         QStringLiteral("Save Failed with error %1").arg(ENOENT)},
        {"cache file missing, append", AppendArticle, kept, "3/9.art", 0,
         QStringLiteral("Append Failed with error %1").arg(ENOENT)},
    };
    for (const Case &c : cases) {
        WriteFile(kept, old);
        boxes.clear();
        {
            std::optional<FileSizeLimit> limit;
            if (c.limit)
                limit.emplace(c.limit);
            c.operation(c.destination, c.source, window);
        }
        EXPECT_EQ(boxes, (std::vector<Box>{{c.message, QMessageBox::NoIcon, true}})) << c.name;
        EXPECT_EQ(ReadFile(kept), old) << c.name;
        // No half-written copy is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(docs), fs::directory_iterator()), 1)
            << c.name;
    }
    EXPECT_EQ(ReadFile("plain"), "not a directory");
}

TEST_F(SaveArticleTest, SaveLogsSourceAndDestinationAndKeepsTheFileMode) {
    loggingEnabled = 1;
    OpenActivityLog();
    const std::string kept = docs + "kept.txt";
    WriteFile(kept, "old\n");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
    SaveArticle(kept, "3/0.art", window);
    AppendArticle(kept, "3/0.art", window);
    CloseActivityLog();
    loggingEnabled = 0;

    EXPECT_EQ(ReadFile(kept), kArticle + kArticle);
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const std::string log = ReadFile("tarvel.log");
    EXPECT_NE(log.find("->Saving 3/0.art to " + kept + "\n"), std::string::npos) << log;
    // Only saving is logged.
    EXPECT_EQ(log.find("Saving", log.find("Saving") + 1), std::string::npos) << log;
    EXPECT_TRUE(boxes.empty());
}

// Appending the document's own cache file to itself would read back what it appends for
// ever: refused with a box however the name is spelled. Saving onto it is harmless.
TEST_F(SaveArticleTest, AppendOntoItsOwnFileIsRefusedAndSaveOntoItKeepsIt) {
    const std::string cache = fs::absolute("3/0.art").string();
    fs::create_symlink(cache, docs + "link.art");
    fs::create_hard_link(cache, docs + "hard.art");
    const Box refused{QString::fromUtf8(kAppendToItself), QMessageBox::Warning, true};
    // A regression must fail, not fill the disk.
    const FileSizeLimit limit(1 << 20);

    struct Case {
        const char *name;
        int button; // 0: AppendArticle itself
        std::string chosen;
        QMessageBox::StandardButton answer;
        std::vector<Box> boxes;
    } const cases[] = {
        {"append, relative", 0, "3/0.art", QMessageBox::Cancel, {refused}},
        {"append, roundabout", 0, "./3/../3/0.art", QMessageBox::Cancel, {refused}},
        {"append button, absolute", kAppendButton, cache, QMessageBox::Cancel, {refused}},
        {"append button, symlink",
         kAppendButton,
         docs + "link.art",
         QMessageBox::Cancel,
         {refused}},
        {"append button, hard link",
         kAppendButton,
         docs + "hard.art",
         QMessageBox::Cancel,
         {refused}},
        {"save, Yes appends", kSaveButton, cache, QMessageBox::Yes, {refused}},
        {"save, No replaces", kSaveButton, cache, QMessageBox::No, {}},
        {"save, symlink, No replaces", kSaveButton, docs + "link.art", QMessageBox::No, {}},
    };
    for (const Case &c : cases) {
        boxes.clear();
        answer = c.answer;
        if (c.button == 0)
            AppendArticle(c.chosen, "3/0.art", window);
        else
            choose(c.button, c.chosen);
        EXPECT_EQ(boxes, c.boxes) << c.name;
        EXPECT_EQ(ReadFile("3/0.art"), kArticle) << c.name;
        EXPECT_TRUE(fs::is_symlink(docs + "link.art")) << c.name;
    }
}

// As a new user does it: a document from a real server, kept with the tool bar's Save.
TEST_F(SaveArticleTest, DocumentFromAServerIsSavedAsItArrived) {
    ASSERT_TRUE(GopherServer::available())
        << GopherServer::kProgram << " is not installed (Debian: gophernicus)";
    GopherServer server;
    const std::string served = "cafe au lait\r\n\tindented\r\nlast line\r\n";
    server.addFile("doc.txt", served);
    GopherItem item;
    item.assign(
        {"0", "A document", "/doc.txt", "127.0.0.1", std::to_string(server.port()), "", ""});
    DocumentWindow *fetched = CreateDocumentWindow(workArea, QStringLiteral("A document"));
    ASSERT_NE(fetched, nullptr);
    SendMsg(fetched->handle(), UM_OPENARTICLEWINDOW, &menu, 1);
    SendMsg(fetched->handle(), UM_OPENARTICLETEXT, &item);
    ASSERT_TRUE(ServeUntil([&] { return fetched->view()->toPlainText().startsWith("caf"); }));
    fetched->view()->setPlainText(QStringLiteral("edited"));

    window = fetched;
    choose(kSaveButton, docs + "cafe.txt");

    EXPECT_EQ(ReadFile(docs + "cafe.txt"), ReadFile("3/1.art"));
    EXPECT_EQ(ReadFile(docs + "cafe.txt").substr(0, served.size()), served);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
