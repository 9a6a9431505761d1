// Menus, documents and binaries over TLS as a person meets them: the question about a
// certificate nobody vouches for, each of its answers, a certificate kept or changed, a plain
// server behind a gophers:// link, and windows closed while a job waits.
#include "shell/MainWindow.h"

#include "article/DocumentWindow.h"
#include "gopher/BookmarkFile.h"
#include "gopher/GopherUrl.h"
#include "gopher/MenuLine.h"
#include "gopher/ServerList.h"
#include "gopher/TrustStore.h"
#include "jobs/SecureConnect.h"
#include "jobs/TransferJobSet.h"
#include "menuwin/ItemListModel.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TlsGopherServer.h"
#include "widgets/TextView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const QString kLock = QStringLiteral("\U0001F512 ");

// Plays the person at the certificate question: answers it with the button `answer` names,
// or closes the window that asked when `closeAsker` is set.
class Person {
public:
    explicit Person(QString answer)
        : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(10);
    }
    int asked = 0;
    QString lastQuestion;
    bool closeAsker = false;

private:
    void look() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box answered before may still be on its way out; a new one can reuse its address.
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        ++asked;
        lastQuestion = box->text();
        if (closeAsker) {
            for (QWidget *w = box->parentWidget(); w; w = w->parentWidget())
                if (auto *frame = qobject_cast<QMdiSubWindow *>(w)) {
                    frame->close();
                    return;
                }
        }
        for (QAbstractButton *button : box->buttons())
            if (button->text() == answer_) {
                button->click();
                return;
            }
    }
    QString answer_;
    QTimer timer_;
};

class TlsWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TlsGopherServer::available())
            GTEST_SKIP() << "stunnel4, openssl or gophernicus is missing";
        server_ = std::make_unique<TlsGopherServer>();
        server_->addFile("docs/a.txt", "First line over TLS\nSecond line\n");
        binary_.resize(300000);
        for (std::size_t i = 0; i < binary_.size(); ++i)
            binary_[i] = static_cast<char>((i * 7919) >> 3);
        server_->addFile("bin/file.bin", binary_);
        OpenProfile();
        WriteSetting("Server", "not.listed.example");
        SetMessageBoxHandler(
            [this](QWidget *, const QString &text, QMessageBox::Icon) { boxes_.push_back(text); });
        detail::ForgetSessionTrust();
        InstallTransferJobs();
        main_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(ServeUntil([&] { return main_->isVisible() && main_->workArea(); }));
    }
    void TearDown() override {
        main_.reset();
        SetMessageBoxHandler({});
        CloseProfile();
        detail::ForgetSessionTrust();
    }

    std::string server() const { return "127.0.0.1:" + std::to_string(server_->port()); }
    std::string url(const std::string &path) const { return "gophers://" + server() + path; }

    std::vector<MenuWindow *> menus() const {
        std::vector<MenuWindow *> all;
        for (QMdiSubWindow *w : main_->workArea()->subWindowList(QMdiArea::CreationOrder))
            if (auto *menu = dynamic_cast<MenuWindow *>(w->widget()))
                all.push_back(menu);
        return all;
    }
    // Opens a link and waits until its menu window is loaded or says why not.
    MenuWindow *openMenu(const std::string &link) {
        main_->openLink(link);
        MenuWindow *menu = menus().empty() ? nullptr : menus().back();
        EXPECT_TRUE(menu &&
                    ServeUntil(
                        [&] {
                            return menu->state()->busy.load() == 0 &&
                                   (menu->items()->rowCount() > 0 ||
                                    menu->statusLine()->text().startsWith("TLS connection"));
                        },
                        10000))
            << link;
        return menu;
    }
    void closeAll() {
        main_->workArea()->closeAllSubWindows();
        ServeUntil([] { return SlotsFree(); }, 3000);
    }

    TempDir dir_;
    std::unique_ptr<TlsGopherServer> server_;
    std::string binary_;
    std::vector<QString> boxes_;
    std::unique_ptr<MainWindow> main_;
};

// The first time a server shows its certificate the person is asked once, with what the
// certificate says; "always" is kept in tarvel.tls, "this time" for the run, and "Cancel"
// fetches nothing and says so.
TEST_F(TlsWindowsTest, AFirstCertificateIsAskedAboutOnceAndEachAnswerDoesWhatItSays) {
    const struct {
        const char *button;
        bool loads;
        bool kept;
    } cases[] = {
        {"Trust &always", true, true},
        {"Trust &this time", true, false},
        {"Cancel", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        detail::ForgetSessionTrust();
        fs::remove(kTrustFileName);
        Person person{QString::fromLatin1(c.button)};
        MenuWindow *menu = openMenu(url("/1/docs"));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(person.asked, 1);
        EXPECT_TRUE(person.lastQuestion.contains(QString::fromStdString(server_->fingerprint())));
        EXPECT_TRUE(person.lastQuestion.contains("CN = localhost") ||
                    person.lastQuestion.contains("CN=localhost"))
            << person.lastQuestion.toStdString();
        EXPECT_TRUE(menu->frame()->windowTitle().startsWith(kLock));
        EXPECT_EQ(menu->items()->rowCount() > 0, c.loads);
        if (!c.loads) {
            EXPECT_EQ(menu->statusLine()->text().toStdString(),
                      "TLS connection to " + server() + " failed: the certificate was not trusted");
        }
        EXPECT_EQ(TrustedFingerprint(server()), c.kept ? server_->fingerprint() : "");
        // Once trusted, the next window fetches without asking.
        openMenu(url("/1/docs?again"));
        EXPECT_EQ(person.asked, c.loads ? 1 : 2);
        closeAll();
    }
}

// A certificate kept from an earlier run is taken without a question; a changed one is
// refused with both fingerprints shown, and the kept one stays.
TEST_F(TlsWindowsTest, AKeptCertificateIsTakenAndAChangedOneRefused) {
    ASSERT_TRUE(TrustAlways(server(), server_->fingerprint()));
    Person person{QStringLiteral("Cancel")};
    EXPECT_GT(openMenu(url("/1/docs"))->items()->rowCount(), 0);
    EXPECT_EQ(person.asked, 0);
    const std::string first = server_->fingerprint();
    server_->useSecondCertificate();
    MenuWindow *changed = openMenu(url("/1/docs"));
    EXPECT_EQ(changed->items()->rowCount(), 0);
    EXPECT_EQ(changed->statusLine()->text().toStdString(),
              "TLS connection to " + server() +
                  " failed: its certificate is not the one trusted before");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].contains(QString::fromStdString(first)));
    EXPECT_TRUE(boxes_[0].contains(QString::fromStdString(server_->fingerprint())));
    EXPECT_EQ(TrustedFingerprint(server()), first);
    EXPECT_EQ(person.asked, 0);
}

// A gophers:// link to a server that speaks only plain Gopher fails where the person sees
// it, and is never tried in the clear.
TEST_F(TlsWindowsTest, APlainServerBehindAGophersLinkFailsVisibly) {
    const std::string plain = "127.0.0.1:" + std::to_string(server_->plain().port());
    MenuWindow *menu = openMenu("gophers://" + plain + "/1/docs");
    EXPECT_EQ(menu->items()->rowCount(), 0);
    EXPECT_TRUE(menu->statusLine()->text().startsWith(
        QString::fromStdString("TLS connection to " + plain + " failed: ")))
        << menu->statusLine()->text().toStdString();
    EXPECT_TRUE(boxes_.empty());
}

// Over TLS a server's root menu, a menu's document (a TLS menu's items on its own server are
// TLS too), a document link and a binary arrive whole, in windows that show a lock.
TEST_F(TlsWindowsTest, EveryKindOfItemArrivesWholeOverTls) {
    ASSERT_TRUE(TrustAlways(server(), server_->fingerprint()));
    MenuWindow *root = openMenu(url("/"));
    EXPECT_EQ(root->frame()->windowTitle(),
              WindowTitleText(kLock + QString::fromStdString("gophers://" + server())));
    EXPECT_GE(ServerDirectoryNumber("gophers://" + server()), 0);

    MenuWindow *docs = openMenu(url("/1/docs"));
    int row = -1;
    for (int r = 0; r < docs->items()->rowCount(); ++r)
        if (std::string_view(docs->items()->recordAt(r)->display()).starts_with("a.txt"))
            row = r;
    ASSERT_GE(row, 0);
    const GopherItem *listed = docs->items()->recordAt(row);
    EXPECT_TRUE(listed->tls);
    EXPECT_TRUE(GopherUrlOf(*listed).starts_with("gophers://"));
    const auto articleText = [&](int index) -> QString {
        const auto windows = main_->workArea()->subWindowList(QMdiArea::CreationOrder);
        auto *article = index < windows.size()
                            ? dynamic_cast<DocumentWindow *>(windows[index]->widget())
                            : nullptr;
        return article ? article->view()->toPlainText() : QString();
    };
    const int articleIndex = main_->workArea()->subWindowList().size();
    docs->list()->setCurrentIndex(docs->items()->index(row, 1));
    SendMsg(docs->handle(), WM_COMMAND, int(MenuWindow::CmdView));
    ASSERT_TRUE(ServeUntil([&] { return articleText(articleIndex).contains("Second line"); }))
        << articleText(articleIndex).toStdString();
    EXPECT_TRUE(main_->workArea()
                    ->subWindowList(QMdiArea::CreationOrder)[articleIndex]
                    ->windowTitle()
                    .startsWith(kLock));

    const int linked = main_->workArea()->subWindowList().size() + 1;
    main_->openLink(url("/0/docs/a.txt"));
    ASSERT_TRUE(ServeUntil([&] { return articleText(linked).contains("Second line"); }));
    EXPECT_TRUE(articleText(linked).startsWith("First line over TLS\nSecond line\n"));

    const std::string saved = (fs::current_path() / "saved.bin").string();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            d->selectFile(QString::fromStdString(saved));
            static_cast<QDialog *>(d)->accept();
        }
    });
    answer.start(10);
    main_->openLink(url("/9/bin/file.bin"));
    ASSERT_TRUE(ServeUntil(
        [&] { return fs::exists(saved) && fs::file_size(saved) == binary_.size() && SlotsFree(); },
        10000))
        << menus().back()->statusLine()->text().toStdString();
    EXPECT_EQ(ReadFile(saved), binary_) << menus().back()->statusLine()->text().toStdString();
    EXPECT_TRUE(boxes_.empty());
}

// A bookmark set in a menu fetched over TLS says so in tarvel.bmk, and opens over TLS again.
TEST_F(TlsWindowsTest, ABookmarkToATlsMenuReopensOverTls) {
    ASSERT_TRUE(TrustAlways(server(), server_->fingerprint()));
    MenuWindow *root = openMenu(url("/"));
    int row = -1;
    for (int r = 0; r < root->items()->rowCount(); ++r)
        if (std::string_view(root->items()->recordAt(r)->display()).starts_with("docs"))
            row = r;
    ASSERT_GE(row, 0);
    root->list()->setCurrentIndex(root->items()->index(row, 1));
    SendMsg(root->handle(), WM_COMMAND, int(MenuWindow::CmdView));
    MenuWindow *docs = menus().back();
    ASSERT_TRUE(ServeUntil([&] { return docs->items()->rowCount() > 0; }));
    EXPECT_TRUE(docs->frame()->windowTitle().startsWith(kLock));
    SendMsg(docs->handle(), WM_COMMAND, int(MenuWindow::CmdSetBookmark));
    std::string line = ReadFile(kBookmarkFileName);
    ASSERT_TRUE(line.ends_with("\ttls\n")) << line;
    line.pop_back();
    BookmarkItem bookmark;
    ParseBookmarkLine(&bookmark, line);
    closeAll();
    fs::remove_all("0"); // the bookmark fetches its menu again
    MenuWindow *host = MenuWindow::create(main_->workArea(), QStringLiteral("host"));
    SendMsg(host->handle(), UM_OPENBOOKMARK, &bookmark);
    MenuWindow *reopened = menus().back();
    ASSERT_NE(reopened, host);
    ASSERT_TRUE(ServeUntil([&] { return reopened->items()->rowCount() > 0; }, 10000))
        << reopened->statusLine()->text().toStdString();
    EXPECT_TRUE(reopened->frame()->windowTitle().startsWith(kLock));
}

// A window closed while its job waits for the person's answer, or for a server that never
// answers the handshake: the slot comes back at once, nothing is kept, nothing is shown.
TEST_F(TlsWindowsTest, AWindowClosedWhileItsJobWaitsLetsGoAtOnce) {
    {
        Person person{QString()};
        person.closeAsker = true;
        main_->openLink(url("/1/docs"));
        ASSERT_TRUE(ServeUntil([&] { return person.asked == 1; }));
        EXPECT_TRUE(ServeUntil(
            [&] { return SlotsFree() && main_->workArea()->subWindowList().isEmpty(); }, 3000));
        EXPECT_EQ(TrustedFingerprint(server()), "");
    }
    ScriptedPeer silent({peer::awaitClientClose(20000)});
    const std::string label = "127.0.0.1:" + std::to_string(silent.port());
    main_->openLink("gophers://" + label + "/0/doc");
    ASSERT_TRUE(ServeUntil([&] {
        const auto windows = menus();
        return !windows.empty() && windows.front()->items()->rowCount() == 1 && !SlotsFree();
    }));
    ServeMessagesFor(200);
    main_->workArea()->closeAllSubWindows();
    EXPECT_TRUE(ServeUntil([&] { return SlotsFree(); }, 2000));
    silent.finish();
    EXPECT_TRUE(boxes_.empty());
    for (const auto &entry : fs::directory_iterator("."))
        EXPECT_FALSE(entry.path().filename().string().starts_with("bookmark-")) << entry.path();
}

} // namespace
