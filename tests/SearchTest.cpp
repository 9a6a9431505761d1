// The search dialog and finding text in a menu window's item list, driven through the real
// widgets offscreen; beeps and help panels are recorded.
#include "menuwin/Find.h"

#include "gopher/MenuLine.h"
#include "jobs/MenuWindowState.h"
#include "menuwin/ItemListModel.h"
#include "menuwin/ItemListView.h"
#include "menuwin/SearchDialog.h"
#include "platform/UiSeams.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Sound = std::pair<int, int>;
const Sound kShortBeep{100, 100};

void Fill(ItemListModel &model, const std::vector<std::string> &lines) {
    GopherItem *first = model.allocItemRecords(static_cast<int>(lines.size()));
    GopherItem *record = first;
    for (std::string line : lines)
        record = ParseMenuLine(record, line);
    model.insertItemRecords(first, static_cast<int>(lines.size()));
}

// Types text into the widget key by key, as the user would.
void Type(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void Press(QWidget *widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Plays the user at the next modal search dialog, once it is on screen.
void WhenAsked(std::function<void(SearchDialog &)> answer) {
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto *dialog = dynamic_cast<SearchDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

void TypeAndConfirm(const QString &text) {
    WhenAsked([text](SearchDialog &dialog) {
        Type(dialog.entryField(), text);
        dialog.okButton()->click();
    });
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        searchText.set("");
        SetBeepHandler([this](int hz, int ms) { beeps.emplace_back(hz, ms); });
        SetHelpPanelHandler([this](int panel) { panels.push_back(panel); });
    }
    void TearDown() override {
        SetBeepHandler({});
        SetHelpPanelHandler({});
        searchText.set("");
    }

    std::vector<Sound> beeps;
    std::vector<int> panels;
};

TEST_F(SearchTest, TheDialogOpensEmptyWhateverWasSearchedBefore) {
    searchText.set("earlier");
    SearchDialog dialog;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "Enter Search String");
    EXPECT_EQ(dialog.entryField()->text(), QString());
    EXPECT_EQ(dialog.focusWidget(), dialog.entryField());
    EXPECT_TRUE(dialog.okButton()->isDefault());
    EXPECT_EQ(dialog.okButton()->text(), "OK");
    EXPECT_EQ(dialog.cancelButton()->text(), "Cancel");
    EXPECT_EQ(dialog.helpButton()->text(), "Help");
}

TEST_F(SearchTest, HowTheDialogEndsSetsTheSearchText) {
    struct Case {
        const char *name;
        QString typed;
        std::function<void(SearchDialog &)> finish;
        int result;
        std::string text;
    };
    const auto ok = [](SearchDialog &d) { d.okButton()->click(); };
    const auto cancel = [](SearchDialog &d) { d.cancelButton()->click(); };
    const Case cases[] = {
        {"OK", "Gopher Clients", ok, 1, "Gopher Clients"},
        {"Enter", "gopher", [](SearchDialog &d) { Press(d.entryField(), Qt::Key_Return); }, 1,
         "gopher"},
        {"OK on an empty field", "", ok, 1, ""},
        {"non-ASCII text as UTF-8", QString::fromUtf8("Gr\u00fc\u00dfe"), ok, 1,
         "Gr\xc3\xbc\xc3\x9f"
         "e"},
        {"Cancel", "gopher", cancel, 0, ""},
        {"Cancel on an empty field", "", cancel, 0, ""},
        {"Escape", "gopher", [](SearchDialog &d) { Press(d.entryField(), Qt::Key_Escape); }, 0, ""},
        {"closing the window", "gopher", [](SearchDialog &d) { d.close(); }, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        searchText.set("earlier");
        SearchDialog dialog;
        dialog.show();
        Type(dialog.entryField(), c.typed);
        c.finish(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(searchText.get(), c.text);
    }
    EXPECT_TRUE(beeps.empty());
}

TEST_F(SearchTest, HelpShowsItsPanelAndTheDialogStaysOpen) {
    SearchDialog dialog;
    dialog.show();
    Type(dialog.entryField(), "gopher");
    dialog.helpButton()->click();
    EXPECT_EQ(panels, std::vector<int>{kSearchDialogHelpPanel});
    EXPECT_EQ(kSearchDialogHelpPanel, 10105);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.entryField()->text(), "gopher");
    dialog.okButton()->click();
    EXPECT_EQ(searchText.get(), "gopher");
}

TEST_F(SearchTest, TheSearchTextIsOneLineOfAtMost255BytesWithNoBrokenCharacter) {
    // Typed: every character the field takes is searched for, none is dropped unseen.
    SearchDialog dialog;
    dialog.show();
    Type(dialog.entryField(), QString(300, QLatin1Char('q')));
    EXPECT_EQ(dialog.entryField()->text().size(), 255);
    dialog.okButton()->click();
    EXPECT_EQ(searchText.get(), std::string(255, 'q'));

    // Pasted: the line edit takes TAB, CR and LF, which would break an index query apart.
    SearchDialog pasted;
    pasted.show();
    pasted.entryField()->insert(QStringLiteral("two\tpasted\r\nlines"));
    pasted.okButton()->click();
    EXPECT_EQ(searchText.get(), "two pasted  lines");

    const std::string u = "\xc3\xbc"; // two bytes in UTF-8
    const std::string euro = "\xe2\x82\xac";
    struct Case {
        std::string text;
        std::string kept;
    };
    const Case cases[] = {
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(254, 'a') + u, std::string(254, 'a')},
        {std::string(253, 'a') + u, std::string(253, 'a') + u},
        {std::string(253, 'a') + euro, std::string(253, 'a')},
        {std::string(252, 'a') + euro + "b", std::string(252, 'a') + euro},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(SearchTextBytes(QString::fromStdString(c.text)), c.kept);
    }
}

TEST_F(SearchTest, ShowSearchDialogIsModalToItsOwner) {
    QWidget owner;
    owner.show();
    searchText.set("earlier");
    const SearchDialog *seen = nullptr;
    WhenAsked([&](SearchDialog &dialog) {
        seen = &dialog;
        EXPECT_EQ(dialog.parentWidget(), &owner);
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.entryField()->text(), QString());
        dialog.okButton()->click();
    });
    // OK on the empty field confirms an empty query: an index search still goes ahead.
    EXPECT_EQ(ShowSearchDialog(&owner), 1);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(searchText.get(), "");

    TypeAndConfirm("veronica");
    EXPECT_EQ(ShowSearchDialog(&owner), 1);
    EXPECT_EQ(searchText.get(), "veronica");

    WhenAsked([](SearchDialog &dialog) {
        Type(dialog.entryField(), "jughead");
        dialog.cancelButton()->click();
    });
    EXPECT_EQ(ShowSearchDialog(&owner), 0);
    EXPECT_EQ(searchText.get(), "");
}

// A menu window's list on screen.
class FindTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        Fill(model, {"1Gopher CLIENTS for every platform\t/c\th\t70",
                     "0About this Server\t/a\th\t70", "2Phone book\t/p\th\t70",
                     "7Search Gopherspace\t/s\th\t70", "1More about gophers\t/m\th\t70"});
        list.setModel(&model);
        list.resize(400, 300);
        list.show();
        QApplication::processEvents();
    }
    const GopherItem *at(int row) const { return row < 0 ? nullptr : model.record(row).get(); }
    int selectedRow() const {
        const auto selected = list.firstSelectedRecord();
        return selected ? model.rowOf(selected.get()) : -1;
    }

    ItemListModel model;
    ItemListView list;
};

TEST_F(FindTest, SetSearchFindsFromTheFirstRecordInAnyCaseAnywhereInTheText) {
    struct Case {
        const char *typed;
        int found; // -1: none
    };
    const Case cases[] = {
        {"clients", 0},  // lower case finds upper case; only the first record holds it
        {"gopher", 0},   // the first record is a candidate, not skipped
        {"SERVER", 1},   // upper case finds mixed case
        {"pherspa", 3},  // in the middle of a word
        {"t gop", 4},    // across two words
        {"nowhere", -1}, // beeps, and the selection stays
        {"book ", -1},   // the text must be there whole
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        beeps.clear();
        list.selectRecord(at(2));
        TypeAndConfirm(c.typed);
        SetSearchAndFind(list, &list);
        EXPECT_EQ(searchText.get(), c.typed);
        const int expected = c.found < 0 ? 2 : c.found;
        EXPECT_EQ(selectedRow(), expected);
        EXPECT_EQ(list.currentIndex().row(), expected);
        EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(beeps, c.found < 0 ? std::vector<Sound>{kShortBeep} : std::vector<Sound>{});
    }
}

TEST_F(FindTest, SetSearchWithoutATextDoesNotSearch) {
    struct Case {
        const char *name;
        std::function<void(SearchDialog &)> answer;
    };
    const Case cases[] = {
        {"Cancel",
         [](SearchDialog &d) {
             Type(d.entryField(), "phone");
             d.cancelButton()->click();
         }},
        {"OK on an empty field", [](SearchDialog &d) { d.okButton()->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        searchText.set("gopher"); // what an earlier search left
        list.selectRecord(at(1));
        WhenAsked(c.answer);
        SetSearchAndFind(list, &list);
        EXPECT_EQ(searchText.get(), "");
        EXPECT_EQ(selectedRow(), 1);
        EXPECT_TRUE(beeps.empty());
    }
    // Nor does Find Next look for the emptied text: it does not step to the next record.
    FindNext(list);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(beeps, std::vector<Sound>{kShortBeep});
}

TEST_F(FindTest, FindNextLooksAfterTheSelectedRecordAndDoesNotWrap) {
    struct Case {
        int selected; // -1: nothing selected
        const char *text;
        int found; // -1: none, with a beep and the selection as it was
    };
    const Case cases[] = {
        {0, "gopher", 3},   // the selected record holds the text and is skipped
        {3, "gopher", 4},   // the next one after that
        {1, "about", 4},    // the selected one holds it too
        {1, "ABOUT", 4},    // in any case
        {4, "gopher", -1},  // the last match: no wrap to the first record
        {0, "every", -1},   // only the selected record holds it
        {-1, "gopher", -1}, // no selection: no search at all
        {2, "", -1},        // nothing to look for
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " after " << c.selected);
        beeps.clear();
        list.selectionModel()->clear();
        if (c.selected >= 0)
            list.selectRecord(at(c.selected));
        searchText.set(c.text);
        FindNext(list);
        const int expected = c.found < 0 ? c.selected : c.found;
        EXPECT_EQ(selectedRow(), expected);
        EXPECT_EQ(list.currentIndex().row(), expected);
        EXPECT_EQ(beeps, c.found < 0 ? std::vector<Sound>{kShortBeep} : std::vector<Sound>{});
    }
}

TEST_F(SearchTest, AFoundRecordsTextStartsFourPixelsBelowTheTopOfTheList) {
    ItemListModel model;
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("1Menu " + std::to_string(i) + "\t/" + std::to_string(i) + "\th\t70");
    Fill(model, lines);
    ItemListView list;
    list.setModel(&model);
    list.resize(400, 300);
    list.show();
    QApplication::processEvents();

    // Below the visible part, above it after that, and one already in sight.
    for (int row : {150, 20, 23}) {
        SCOPED_TRACE(row);
        TypeAndConfirm(QStringLiteral("menu %1").arg(row));
        SetSearchAndFind(list, &list);
        const GopherItem *record = model.record(row).get();
        ASSERT_EQ(list.firstSelectedRecord().get(), record);
        EXPECT_EQ(list.currentIndex().row(), row);
        EXPECT_EQ(list.recordRect(record).top(), list.viewRect().top() + kFoundRecordMargin);
    }
    EXPECT_EQ(kFoundRecordMargin, 4);

    // The last record: the list cannot scroll past its end, but the record is in sight.
    searchText.set("menu 199");
    FindNext(list);
    EXPECT_TRUE(list.viewRect().contains(list.recordRect(model.record(199).get())));

    // A find that fails moves nothing.
    const int scrolled = list.verticalScrollBar()->value();
    searchText.set("menu 5");
    FindNext(list);
    EXPECT_EQ(list.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(list.firstSelectedRecord().get(), model.record(199).get());
    EXPECT_EQ(beeps, std::vector<Sound>{kShortBeep});
}

} // namespace
