// Text from a server is shown as the characters it holds, wherever it appears: a display
// string, a Gopher+ attribute or a phone-book reply that looks like markup is never taken
// for markup, and an "&" in a menu entry is never taken for a mnemonic. Qt guesses rich text
// in labels, message boxes and tooltips unless told otherwise, so each place is walked with
// texts that would be changed by that guess.
#include "jobs/BinaryFileName.h"
#include "menuwin/BookmarkDialog.h"
#include "menuwin/Bookmarks.h"
#include "menuwin/CsoDialog.h"
#include "menuwin/GopherPlusDialog.h"
#include "menuwin/ItemListModel.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "shell/MainWindow.h"
#include "shell/WindowMenu.h"
#include "tests/support/CsoPeer.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Failures show the texts, not their code units.
void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Texts that Qt's guess would turn into something else: an image that reads a local file,
// bold type, a mnemonic, an entity, and the title's "modified" placeholder.
const QStringList kHostile = {
    QStringLiteral("<img src=\"file:///etc/passwd\">"),
    QStringLiteral("<b>x</b>"),
    QStringLiteral("a&b"),
    QStringLiteral("&lt;"),
    QStringLiteral("a[*]b"),
};

// What a widget shows for `text` in `format`: markup is rendered when the format is rich
// text, or automatic and Qt takes the text for rich text.
QString rendered(const QString &text, Qt::TextFormat format) {
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// What a menu shows for an entry's text: "&" marks the next character as the mnemonic,
// and "&&" is one "&".
QString shownMenuText(const QString &text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// What a title bar shows for a title: a lone "[*]" is the "modified" placeholder and is
// dropped (the windows here are never modified); "[*][*]" shows one "[*]".
QString shownTitle(QString title) {
    QString shown;
    while (!title.isEmpty()) {
        if (title.startsWith(QStringLiteral("[*][*]"))) {
            shown += QStringLiteral("[*]");
            title.remove(0, 6);
        } else if (title.startsWith(QStringLiteral("[*]"))) {
            title.remove(0, 3);
        } else {
            shown += title[0];
            title.remove(0, 1);
        }
    }
    return shown;
}

// The text of the message box that `open` shows, as the box renders it; the box is closed.
QString shownInBox(const std::function<void()> &open) {
    QString shown = QStringLiteral("(no box)");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = rendered(box->text(), box->textFormat());
            box->done(QMessageBox::No);
        }
    });
    poll.start(10);
    open();
    return shown;
}

// The tooltip `widget` shows for a help event at `pos`, as rendered; "" when it shows none.
QString tooltipAt(QWidget *widget, QPoint pos) {
    QToolTip::hideText(); // goes after a short delay
    ServeUntil([] { return !QToolTip::isVisible(); });
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? rendered(QToolTip::text(), Qt::AutoText) : QString();
}

QByteArray bytes(const QString &text) {
    return text.toUtf8();
}

std::shared_ptr<GopherItem> itemAt(const char *type, const QString &display, int port) {
    auto item = std::make_shared<GopherItem>();
    item->assign(
        {type, bytes(display).toStdString(), "/x", "127.0.0.1", std::to_string(port), "+"});
    return item;
}

std::string menuLine(char type, const QString &display, int row, int port) {
    return type + bytes(display).toStdString() + "\t/" + std::to_string(row) + "\t127.0.0.1\t" +
           std::to_string(port) + "\r\n";
}

// Public: the places of the table below reach into it.
class PlainTextTest : public ::testing::Test {
public:
    void SetUp() override {
        OpenProfile();
        WriteSetting("Server", "not.listed.example"); // no root menu window of its own
        previousBeep = SetBeepHandler([](int, int) {});
        main = std::make_unique<MainWindow>();
        ASSERT_TRUE(ServeUntil([&] { return main->isVisible() && main->windowMenu(); }));
        fs::create_directory("3");
    }
    void TearDown() override {
        main.reset();
        SetBeepHandler(previousBeep);
        CloseProfile();
    }

    // The root menu of a server whose every item is named by one of the texts: first a
    // submenu per text, then a document per text, all on a port that refuses.
    MenuWindow &openHostileMenu() {
        std::string menu;
        for (char type : {'1', '0'})
            for (int i = 0; i < kHostile.size(); ++i)
                menu += menuLine(type, kHostile[i], i, refusing.port());
        ScriptedPeer server({peer::readLine(), peer::send(menu + ".\r\n"), peer::close()});
        const std::string name = "127.0.0.1:" + std::to_string(server.port());
        MenuWindow *window = MenuWindow::create(main->workArea(), QString::fromStdString(name));
        SendMsg(window->handle(), UM_SETSERVER, 3, name.c_str());
        SendMsg(window->handle(), UM_OPENWINDOW, nullptr, 3);
        EXPECT_TRUE(ServeUntil([&] {
            return window->state()->busy.load() == 0 &&
                   window->items()->rowCount() == 2 * kHostile.size();
        }));
        server.finish();
        return *window;
    }

    MenuWindow &root() {
        if (!root_)
            root_ = &openHostileMenu();
        return *root_;
    }

    // Opens row `row` of the root menu with View; the frame of the window it opened.
    QMdiSubWindow *openRow(int row) {
        root().list()->selectRecord(root().items()->recordAt(row));
        const int before = int(main->workArea()->subWindowList().size());
        SendMsg(root().handle(), WM_COMMAND, MenuWindow::CmdView);
        const auto frames = main->workArea()->subWindowList(QMdiArea::CreationOrder);
        return frames.size() > before ? frames.back() : nullptr;
    }

    // The entry of the Window menu that stands for `frame`, as the menu shows it, without
    // its number.
    QString windowMenuEntry(QMdiSubWindow *frame) {
        main->windowMenu()->refresh();
        const int number = int(main->workArea()->subWindowList().indexOf(frame)) + 1;
        QList<QAction *> entries;
        bool listing = false;
        for (QAction *action : main->windowMenu()->actions()) {
            if (action == main->windowMenu()->closeAction())
                listing = true;
            else if (listing && !action->isSeparator())
                entries << action;
        }
        if (number < 1 || number > entries.size())
            return QStringLiteral("(no entry)");
        const QString shown = shownMenuText(entries[number - 1]->text());
        const QString prefix = QString::number(number) + u' ';
        return shown.startsWith(prefix) ? shown.mid(prefix.size()) : shown;
    }

    // The tooltip of a list cell whose text the column cuts short.
    QString cellTooltip(ItemListView *list, const QModelIndex &index) {
        // The last column stretches over the list's width unless told not to.
        list->header()->setStretchLastSection(false);
        list->header()->resizeSection(index.column(), 12);
        ServeUntil([&] { return list->isVisible() && list->visualRect(index).width() == 12; });
        return tooltipAt(list->viewport(), list->visualRect(index).center());
    }

    TempDir dir;
    RefusingPort refusing;
    std::unique_ptr<MainWindow> main;
    MenuWindow *root_ = nullptr;
    BeepHandler previousBeep;
};

struct Place {
    const char *name;
    // What the person sees where `text` (the `row`-th hostile text) is shown.
    std::function<QString(PlainTextTest &, const QString &text, int row)> shown;
    // What the place must show for it: the text itself, unless the place derives its own.
    std::function<QString(const QString &text)> expected = [](const QString &t) { return t; };
};

TEST_F(PlainTextTest, ServerTextShowsAsTheCharactersItHoldsEverywhere) {
    using T = PlainTextTest;
    const int documents = int(kHostile.size()); // rows of the documents, after the submenus
    std::map<int, QMdiSubWindow *> opened;      // root row -> the window it opened
    const auto openedFrom = [&](T &t, int row) {
        if (!opened.count(row))
            opened[row] = t.openRow(row);
        return opened[row];
    };
    const std::vector<Place> places = {
        {"menu list cell",
         [](T &t, const QString &, int row) {
             return t.root()
                 .items()
                 ->index(row, ItemListModel::DescriptionColumn)
                 .data()
                 .toString();
         }},
        {"tooltip of a list cell cut short, above the item's URL",
         [](T &t, const QString &, int row) {
             const QString tip = t.cellTooltip(
                 t.root().list(), t.root().items()->index(row, ItemListModel::DescriptionColumn));
             const QString url =
                 QStringLiteral("\ngopher://127.0.0.1:%1/1/%2").arg(t.refusing.port()).arg(row);
             return tip.endsWith(url) ? tip.chopped(url.size()) : tip + " (no URL line)";
         }},
        {"title of the menu window an item opens",
         [&](T &t, const QString &, int row) {
             QMdiSubWindow *frame = openedFrom(t, row);
             return frame ? shownTitle(frame->windowTitle()) : QStringLiteral("(no window)");
         }},
        {"title of the article window an item opens",
         [&](T &t, const QString &, int row) {
             QMdiSubWindow *frame = openedFrom(t, documents + row);
             // The job names the window again as it starts.
             ServeMessagesFor(100);
             return frame ? shownTitle(frame->windowTitle()) : QStringLiteral("(no window)");
         }},
        {"Window menu entry",
         [&](T &t, const QString &, int row) { return t.windowMenuEntry(openedFrom(t, row)); }},
        {"menu window status line",
         [](T &t, const QString &text, int) {
             SendMsg(t.root().handle(), UM_STATUS, bytes(text).constData());
             return t.root().statusLine()->text();
         }},
        {"main window title",
         [](T &t, const QString &text, int) {
             SendMsg(t.main->handle(), WM_SETWINDOWTEXT, bytes(text).constData());
             QApplication::processEvents();
             return t.main->windowHandle() ? t.main->windowHandle()->title()
                                           : QStringLiteral("(no window)");
         }},
        {"job message box",
         [](T &t, const QString &text, int) {
             return shownInBox(
                 [&] { SendMsg(t.root().handle(), UM_JOBMESSAGE, bytes(text).constData()); });
         }},
        {"question box",
         [](T &t, const QString &text, int) {
             return shownInBox(
                 [&] { AskMessageBox(t.main.get(), text, QMessageBox::Yes | QMessageBox::No); });
         }},
        {"Gopher+ dialog title",
         [](T &t, const QString &text, int) {
             GopherPlusDialog dialog(t.main.get(), itemAt("0", text, t.refusing.port()));
             ServeUntil([&] { return dialog.request()->busy.load() == 0; });
             return shownTitle(dialog.windowTitle());
         },
         [](const QString &t) {
             return QStringLiteral("Additional Information for \"%1\"").arg(t);
         }},
        {"Gopher+ attribute",
         [](T &t, const QString &text, int) {
             ScriptedPeer server(
                 {peer::readLine(),
                  peer::send("+-1\r\n+ABSTRACT:\r\n" + bytes(text).toStdString() + "\r\n.\r\n"),
                  peer::close()});
             GopherPlusDialog dialog(t.main.get(), itemAt("0", QStringLiteral("X"), server.port()));
             ServeUntil([&] { return dialog.request()->busy.load() == 0; }, 10000);
             ServeMessagesFor();
             server.finish();
             return dialog.view()->toPlainText().trimmed();
         }},
        {"phone book reply",
         [](T &t, const QString &text, int) {
             CsoPeer server({{{"name", "x"}, {"email", bytes(text).toStdString()}}});
             CsoDialog dialog(t.main.get(), itemAt("2", QStringLiteral("Phone"), server.port()));
             dialog.nameField()->setText(QStringLiteral("x"));
             dialog.okButton()->click();
             ServeUntil([&] { return dialog.query()->busy.load() == 0; }, 10000);
             ServeMessagesFor();
             // The value stands at the end of its line, after the field's name.
             for (const QString &line : dialog.resultsView()->toPlainText().split(u'\n'))
                 if (line.contains(QStringLiteral("email:")))
                     return line.mid(line.indexOf(QStringLiteral("email:")) + 6).trimmed();
             return dialog.resultsView()->toPlainText();
         }},
        {"bookmark list: both columns and their tooltips",
         [](T &t, const QString &, int row) {
             std::string file;
             for (const QString &text : kHostile)
                 file += "1" + bytes(text).toStdString() + "\t/b\t" + bytes(text).toStdString() +
                         "\t70\t\t3/0/\n";
             std::FILE *f = std::fopen(kBookmarkFileName, "w");
             std::fputs(file.c_str(), f);
             std::fclose(f);
             BookmarkDialog dialog(t.main.get(), BookmarkDialog::Goto);
             dialog.resize(60, 200);
             dialog.show();
             QStringList shown;
             for (int column : {0, 1}) {
                 const QModelIndex cell = dialog.list()->model()->index(row, column);
                 shown << cell.data().toString();
                 shown << t.cellTooltip(dialog.list(), cell);
             }
             shown.removeDuplicates();
             return shown.join(QStringLiteral(" | "));
         }},
        {"name the Save As dialog proposes",
         [](T &t, const QString &text, int) {
             QString shown = QStringLiteral("(no dialog)");
             QTimer poll;
             QObject::connect(&poll, &QTimer::timeout, [&] {
                 if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                     if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                         shown = edit->text();
                     d->reject();
                 }
             });
             poll.start(10);
             SaveAsRequest request{bytes(text).toStdString(), {}, ".BIN", {}};
             AnswerSaveAs(t.main.get(), request);
             return shown;
         },
         [](const QString &t) {
             return QFileInfo(ProposedBinaryName({}, {}, bytes(t).toStdString(), ".BIN"))
                 .fileName();
         }},
    };
    for (const Place &place : places)
        for (int row = 0; row < kHostile.size(); ++row)
            EXPECT_EQ(place.shown(*this, kHostile[row], row), place.expected(kHostile[row]))
                << place.name << ": " << kHostile[row].toStdString();
}

} // namespace
