// The configuration notebook as a person uses it: opened from the main window, pages turned,
// fields typed into, closed with Escape or the close button; what lands in the profile.

#include "config/ConfigNotebook.h"

#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "shell/MainWindow.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"
#include "widgets/ToolBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char *kAbsent = "<absent>";
const char *const kPathKeys[] = {"UudecodePath", "ImagePath",  "VideoPath",
                                 "SoundPath",    "TelnetPath", "Tn3270Path"};
const char *const kExtensionKeys[] = {"FileText",   "FileImage",  "FileVideo",  "FileSound",
                                      "FileBinary", "FileDosBin", "FileMacBin", "FileUUENCODE"};

std::string stored(const char *key) {
    return ReadSetting(key, kAbsent);
}

template <class W>
W *child(ConfigNotebook &notebook, const char *name) {
    return notebook.findChild<W *>(QString::fromLatin1(name));
}

// Types `text` a character at a time, as a keyboard layout with those characters would:
// QTest's own key clicks know ASCII only.
void typeInto(QWidget *field, const QString &text) {
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(field, &release);
    }
}

enum class Close { Escape, CloseButton };

class ConfigNotebookTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        previousHelp = SetHelpPanelHandler([this](int panel) { panels.push_back(panel); });
        owner.show();
    }
    void TearDown() override {
        SetHelpPanelHandler(previousHelp);
        CloseProfile();
    }

    // Opens the notebook over `owner`, lets `act` work on it while it is up, then closes it
    // as the person would.
    void withNotebook(const std::function<void(ConfigNotebook &)> &act, Close how = Close::Escape) {
        bool acted = false;
        QTimer::singleShot(0, [&] {
            auto *notebook = dynamic_cast<ConfigNotebook *>(QApplication::activeModalWidget());
            ASSERT_NE(notebook, nullptr);
            acted = true;
            ServeMessagesFor(20); // the focus goes to the first field once the dialog shows
            act(*notebook);
            if (how == Close::Escape)
                QTest::keyClick(notebook, Qt::Key_Escape);
            else
                notebook->close();
        });
        ShowConfigNotebook(&owner);
        EXPECT_TRUE(acted);
    }

    TempDir dir;
    QWidget owner;
    std::vector<int> panels;
    HelpPanelHandler previousHelp;

private:
    static void ServeMessagesFor(int ms) {
        ServeUntil([] { return false; }, ms);
    }
};

TEST_F(ConfigNotebookTest, ClosedUntouchedItWritesTheGeneralPageOnly) {
    for (Close how : {Close::Escape, Close::CloseButton}) {
        CloseProfile();
        std::remove("tarvel.ini");
        OpenProfile();
        withNotebook(
            [](ConfigNotebook &notebook) {
                EXPECT_EQ(notebook.windowTitle(), QStringLiteral("Tarvel Configuration"));
                EXPECT_EQ(notebook.notebook()->tabPosition(), QTabWidget::South);
                EXPECT_EQ(notebook.notebook()->tabText(0), QStringLiteral("&General"));
                EXPECT_EQ(notebook.notebook()->tabText(1), QStringLiteral("&File Types"));
                const QTabBar *tabs = notebook.notebook()->tabBar();
                EXPECT_EQ(tabs->tabRect(0).width(), tabs->tabRect(1).width());
                EXPECT_EQ(QApplication::focusWidget(), child<QCheckBox>(notebook, "RemoveList"));
                EXPECT_EQ(notebook.page(ConfigNotebook::FileTypesPage), nullptr);
            },
            how);
        EXPECT_EQ(stored("RemoveList"), "0");
        EXPECT_EQ(stored("RemoveArticle"), "0");
        for (const char *key : kPathKeys)
            EXPECT_EQ(stored(key), "") << key;
        for (const char *key : kExtensionKeys)
            EXPECT_EQ(stored(key), kAbsent) << key;
    }
}

TEST_F(ConfigNotebookTest, TheFileTypesPageOnceShownWritesAllEight) {
    WriteSetting("FileSound", ".MP3");
    withNotebook([](ConfigNotebook &notebook) {
        notebook.notebook()->setCurrentIndex(ConfigNotebook::FileTypesPage);
        auto *text = child<QLineEdit>(notebook, "FileText");
        EXPECT_EQ(QApplication::focusWidget(), text);
        EXPECT_EQ(child<QLineEdit>(notebook, "FileSound")->text(), QStringLiteral(".MP3"));
        // Cleared, and typed longer than an extension may be.
        text->clear();
        auto *video = child<QLineEdit>(notebook, "FileVideo");
        video->clear();
        QTest::keyClicks(video, ".MPEG");
        // Back to the first page: both pages are written.
        notebook.notebook()->setCurrentIndex(ConfigNotebook::GeneralPage);
    });
    const std::vector<std::string> expected = {"",     ".GIF", ".MPE", ".MP3",
                                               ".BIN", ".ZIP", ".HQX", ".UUE"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(stored(kExtensionKeys[i]), expected[i]) << kExtensionKeys[i];
    EXPECT_EQ(stored("RemoveList"), "0");
    // An emptied extension stays empty: its default is for a key that is absent.
    EXPECT_EQ(ReadSetting("FileText", ".TXT"), "");
}

TEST_F(ConfigNotebookTest, FieldsShowWhatIsStoredAndLongPathsAreKeptWhole) {
    WriteSetting("RemoveList", "1");
    WriteSetting("ImagePath", "feh -F");
    const std::string longPath = "/opt/" + std::string(195, 'p');
    const QString tooLong(300, u'x');
    withNotebook([&](ConfigNotebook &notebook) {
        EXPECT_TRUE(child<QCheckBox>(notebook, "RemoveList")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(notebook, "RemoveArticle")->isChecked());
        EXPECT_EQ(child<QLineEdit>(notebook, "ImagePath")->text(), QStringLiteral("feh -F"));
        child<QCheckBox>(notebook, "RemoveList")->click();
        child<QCheckBox>(notebook, "RemoveArticle")->click();
        for (const char *key : kPathKeys) {
            auto *field = child<QLineEdit>(notebook, key);
            field->clear();
            QTest::keyClicks(field, QString::fromStdString(longPath));
        }
        // More than a setting holds is never shown, so never stored cut behind the back.
        auto *sound = child<QLineEdit>(notebook, "SoundPath");
        sound->setText(tooLong);
        EXPECT_EQ(sound->text().size(), kMaxSettingLength);
    });
    EXPECT_EQ(stored("RemoveList"), "0");
    EXPECT_EQ(stored("RemoveArticle"), "1");
    for (const char *key : kPathKeys) {
        if (std::string(key) != "SoundPath") {
            EXPECT_EQ(stored(key), longPath) << key;
        }
    }
    EXPECT_EQ(stored("SoundPath"), std::string(kMaxSettingLength, 'x'));
}

// The profile keeps 255 bytes, not 255 characters: a path field takes what is kept, so
// non-ASCII paths typed into the notebook come back from the profile exactly as shown, and
// an extension field counts characters without splitting one.
TEST_F(ConfigNotebookTest, NonAsciiPathsRoundTripAndTypingPastTheLimitIsRefused) {
    const QString fits = QStringLiteral("/opt/Программы/просмотр -f");
    const QString e = QStringLiteral("\u00e9");
    const QString grin = QString::fromUcs4(U"\U0001F600");
    withNotebook([&](ConfigNotebook &notebook) {
        auto *image = child<QLineEdit>(notebook, "ImagePath");
        image->clear();
        typeInto(image, fits);
        EXPECT_EQ(image->text(), fits);
        // 250 ASCII bytes, then three two-byte characters: only two fit in the 255 bytes.
        auto *sound = child<QLineEdit>(notebook, "SoundPath");
        sound->clear();
        typeInto(sound, QString(250, u'a') + e + e + e);
        EXPECT_EQ(sound->text(), QString(250, u'a') + e + e);
        notebook.notebook()->setCurrentIndex(ConfigNotebook::FileTypesPage);
        auto *text = child<QLineEdit>(notebook, "FileText");
        text->clear();
        typeInto(text, QStringLiteral(".") + grin + grin + grin + grin);
        EXPECT_EQ(text->text(), QStringLiteral(".") + grin + grin + grin);
    });
    EXPECT_EQ(QString::fromStdString(stored("ImagePath")), fits);
    EXPECT_EQ(QString::fromStdString(stored("SoundPath")), QString(250, u'a') + e + e);
    EXPECT_EQ(QString::fromStdString(stored("FileText")), QStringLiteral(".") + grin + grin + grin);
    // And back into the notebook as they were left.
    withNotebook([&](ConfigNotebook &notebook) {
        EXPECT_EQ(child<QLineEdit>(notebook, "ImagePath")->text(), fits);
        EXPECT_EQ(child<QLineEdit>(notebook, "SoundPath")->text(), QString(250, u'a') + e + e);
    });
}

TEST_F(ConfigNotebookTest, HelpShowsTheNotebooksPanel) {
    withNotebook([](ConfigNotebook &notebook) {
        const auto buttons = notebook.findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            if (button->text() == QStringLiteral("Help"))
                button->click();
        }
    });
    EXPECT_EQ(panels, std::vector<int>{103});
}

TEST_F(ConfigNotebookTest, TheMainWindowsMenuEntryAndToolBarButtonOpenIt) {
    WriteSetting("Server", "not.listed.example");
    MainWindow main;
    ASSERT_TRUE(ServeUntil([&] { return main.isVisible() && main.workArea(); }));
    QAction *entry = nullptr;
    for (QAction *action : main.menuBar()->findChildren<QAction *>()) {
        if (action->text() == QStringLiteral("&Configure Tarvel..."))
            entry = action;
    }
    ASSERT_NE(entry, nullptr);

    // Closes every notebook that comes up, counting them.
    int opened = 0;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *notebook = dynamic_cast<ConfigNotebook *>(QApplication::activeModalWidget())) {
            EXPECT_EQ(notebook->parentWidget(), main.centralWidget());
            ++opened;
            notebook->close();
        }
    });
    closer.start();
    entry->trigger();
    EXPECT_TRUE(ServeUntil([&] { return opened == 1; }));
    main.toolBar()->buttonWindow(100)->click();
    EXPECT_TRUE(ServeUntil([&] { return opened == 2; }));
    EXPECT_EQ(stored("RemoveList"), "0"); // closed, so the General page was written
}

} // namespace
