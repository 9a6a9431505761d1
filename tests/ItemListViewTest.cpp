/*
 * Checks the list view that shows gopher menus and bookmarks: its column sets, type icons,
 * plain-text display, record walking and selection, text search, scrolling to a record, the first
 * key press, and tooltips for cut text. Each test fills a model through the same line parsers the
 * program uses, sets it on a view shown at 400 by 300, and then reads back header titles, model
 * data, view geometry or pixels grabbed from the viewport. The column setups are called after the
 * model is set, and calling one again must replace the columns, not add to them. A fixture shares
 * one four-record menu between the record and search tests.
 */
#include "menuwin/ItemListView.h"

#include "gopher/MenuLine.h"
#include "menuwin/BookmarkListModel.h"
#include "menuwin/Columns.h"
#include "platform/ActivityLog.h"
#include "resources/ItemIcons.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Allocates every record in one block, then parses each line into the next record, since
// ParseMenuLine returns the record to write after it; the filled block goes to the model in a
// single insert, in line order.
void Fill(ItemListModel &model, const std::vector<std::string> &lines) {
    GopherItem *first = model.allocItemRecords(static_cast<int>(lines.size()));
    GopherItem *record = first;
    for (std::string line : lines)
        record = ParseMenuLine(record, line);
    model.insertItemRecords(first, static_cast<int>(lines.size()));
}

void Fill(BookmarkListModel &model, const std::vector<std::string> &lines) {
    BookmarkItem *first = model.allocItemRecords(static_cast<int>(lines.size()));
    BookmarkItem *record = first;
    for (std::string line : lines)
        record = ParseBookmarkLine(record, line);
    model.insertItemRecords(first, static_cast<int>(lines.size()));
}

// Asks the model's headerData for each header section, so the list follows the header's sections
// in order.
QStringList Titles(const ItemListView &view) {
    QStringList titles;
    for (int i = 0; i < view.header()->count(); ++i)
        titles << view.model()->headerData(i, Qt::Horizontal).toString();
    return titles;
}

QString Shown(const ItemListView &view, int row, int column) {
    return view.model()->index(row, column).data().toString();
}

// A list on screen, laid out at a known size.
void Show(ItemListView &view, QAbstractItemModel &model) {
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    // Lets the show and layout take effect before any rect or pixel is read.
    QApplication::processEvents();
}

// True when the viewport column at x is the separator line from top to bottom.
bool HasLineAt(ItemListView &view, int x) {
    const QImage image = view.viewport()->grab().toImage();
    // The separator is expected in the palette's Mid color; one other pixel anywhere in that
    // column fails the check.
    const QRgb line = view.palette().color(QPalette::Mid).rgb();
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != line)
            return false;
    return true;
}

int RightEdge(const ItemListView &view, int column) {
    // The last pixel column inside a section: a section at 0 with width 60 ends at x = 59.
    return view.header()->sectionViewportPosition(column) + view.header()->sectionSize(column) - 1;
}

TEST(ItemListViewTest, MenuColumnsAreTypeAndDescriptionHoweverOftenSet) {
    ItemListModel model;
    Fill(model, {"1Docs\t/docs\thost.example\t70"});
    ItemListView view;
    Show(view, model);
    // Called twice: the titles must still be exactly two.
    GopherColumns(view);
    GopherColumns(view);
    EXPECT_EQ(Titles(view), QStringList({"Type", "Description"}));
    // The type column carries no text; the type is shown only as an icon.
    EXPECT_EQ(Shown(view, 0, ItemListModel::TypeColumn), QString());
    EXPECT_EQ(Shown(view, 0, ItemListModel::DescriptionColumn), "Docs");
    EXPECT_TRUE(HasLineAt(view, RightEdge(view, ItemListModel::TypeColumn)));
    // Two pixels left of the edge there is no line, so the separator is one thin column at the
    // edge, not a filled area.
    EXPECT_FALSE(HasLineAt(view, RightEdge(view, ItemListModel::TypeColumn) - 2));
}

TEST(ItemListViewTest, BookmarkColumnsAreDescriptionThenServerWithALineBetween) {
    BookmarkListModel model;
    // The first bookmark line has extra tab fields, the last of which is read back as its cache
    // directory.
    Fill(model, {"1Docs\t/docs\thost.example\t70\t\t3/12/", "0About\t/about\tother.example\t70"});
    ItemListView view;
    Show(view, model);
    BookmarkColumns(view);
    BookmarkColumns(view);
    EXPECT_EQ(Titles(view), QStringList({"Description", "Server"}));
    EXPECT_EQ(Shown(view, 1, BookmarkListModel::DescriptionColumn), "About");
    EXPECT_EQ(Shown(view, 1, BookmarkListModel::ServerColumn), "other.example");
    EXPECT_STREQ(model.record(0)->cacheDir(), "3/12/");
    EXPECT_TRUE(HasLineAt(view, RightEdge(view, BookmarkListModel::DescriptionColumn)));
    // No separator follows the last column.
    EXPECT_FALSE(HasLineAt(view, RightEdge(view, BookmarkListModel::ServerColumn)));

    // The same list can be given the other set: columns are replaced, never added.
    GopherColumns(view);
    EXPECT_EQ(Titles(view), QStringList({"Type", "Description"}));
}

TEST(ItemListViewTest, AListWithoutRecordsTakesNoColumnsAndLogsWhy) {
    TempDir dir;
    // Logging has to be on before the log opens for the two column calls to be written.
    loggingEnabled = 1;
    OpenActivityLog();
    // This view has no model, so both column setups fail and log, and the header keeps zero
    // sections.
    ItemListView view;
    GopherColumns(view);
    BookmarkColumns(view);
    CloseActivityLog();
    loggingEnabled = 0;
    EXPECT_EQ(view.header()->count(), 0);

    std::istringstream log(ReadFile("tarvel.log"));
    std::vector<std::string> texts;
    for (std::string line; std::getline(log, line);)
        texts.push_back(line.substr(7)); // after the time stamp
    EXPECT_EQ(texts, (std::vector<std::string>{"Log Open", "GopherColumns:Last Error=16",
                                               "BookmarkColumns:Last Error=16", "Log Closed"}));
}

// Pixels of a cell that differ from the list's background; the separator line is left out.
int PaintedPixels(ItemListView &view, const QModelIndex &index) {
    const QImage image = view.viewport()->grab().toImage();
    const QRgb background = view.palette().color(QPalette::Base).rgb();
    // Leaves out the cell's rightmost pixel column, where the separator is drawn, so only the icon
    // counts.
    const QRect cell = view.visualRect(index).adjusted(0, 0, -1, 0);
    int painted = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            painted += image.pixel(x, y) != background;
    return painted;
}

TEST(ItemListViewTest, TypeIconsShowIn33By33CellsAndInformationLinesHaveNone) {
    ItemListModel model;
    // Menus often start with information lines; the rows below must still fit an icon.
    Fill(model, {"iWelcome to the server\t\tnull.host\t1", "1Docs\t/docs\thost.example\t70",
                 "sSound\t/a.au\thost.example\t70"});
    ItemListView view;
    Show(view, model);
    GopherColumns(view);
    EXPECT_EQ(view.iconSize(), QSize(33, 33));

    const auto icon = [&](int row) {
        return model.index(row, ItemListModel::TypeColumn).data(Qt::DecorationRole);
    };
    // An information line gives no decoration data at all, not an empty icon.
    EXPECT_FALSE(icon(0).isValid());
    // Compared by cacheKey, so the model must hand out the same icon ItemTypeIcon returns, not one
    // drawn alike.
    EXPECT_EQ(icon(1).value<QIcon>().cacheKey(), ItemTypeIcon(11).cacheKey());
    EXPECT_EQ(icon(2).value<QIcon>().cacheKey(), ItemTypeIcon(26).cacheKey());

    const QModelIndex information = model.index(0, ItemListModel::TypeColumn);
    const QModelIndex folder = model.index(1, ItemListModel::TypeColumn);
    EXPECT_GE(view.visualRect(information).height(), 33);
    // Every row has the same height, so the information row is as tall as a row with an icon.
    EXPECT_EQ(view.visualRect(information).height(), view.visualRect(folder).height());
    EXPECT_GE(view.visualRect(folder).width(), 33);
    EXPECT_EQ(PaintedPixels(view, information), 0);
    // More than 50 pixels off the background is taken as an icon drawn.
    EXPECT_GT(PaintedPixels(view, folder), 50);
}

TEST(ItemListViewTest, DisplayTextsAreShownAsPlainDecodedText) {
    struct Case {
        const char *line;
        QString shown;
    };
    const Case cases[] = {
        {"0<b>bold</b>\t/b\th\t70", "<b>bold</b>"},
        {"0Gr\xfc\xdf"
         "e\t/l\th\t70",
         "Gr\u00fc\u00dfe"},
        {"0Gr\xc3\xbc\xc3\x9f"
         "e\t/u\th\t70",
         "Gr\u00fc\u00dfe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ItemListModel model;
        Fill(model, {c.line});
        ItemListView view;
        Show(view, model);
        EXPECT_EQ(Shown(view, 0, ItemListModel::DescriptionColumn), c.shown);
        // Markup taken as such would be narrower than the text with its tags.
        const QAbstractItemView &asView = view;
        EXPECT_GE(asView.sizeHintForColumn(ItemListModel::DescriptionColumn),
                  view.fontMetrics().horizontalAdvance(c.shown));
    }
}

class FilledListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fill(model, {"1Gopher DOCS\t/\th\t70", "0Readme\t/r\th\t70", "1More docs here\t/m\th\t70",
                     "0Gr\xfc\xdf"
                     "e\t/g\th\t70"});
        Show(view, model);
    }
    // Hands back the model's own record pointer, so tests compare identity, not contents.
    const GopherItem *at(int row) const { return model.record(row).get(); }

    ItemListModel model;
    ItemListView view;
};

TEST_F(FilledListTest, RecordsInOrderAndTheOneSelection) {
    EXPECT_EQ(view.firstRecord().get(), at(0));
    EXPECT_EQ(view.nextRecord(at(0)).get(), at(1));
    EXPECT_EQ(view.nextRecord(at(3)), nullptr);
    GopherItem stranger;
    // A record that is not in the model has no next record rather than a neighbour.
    EXPECT_EQ(view.nextRecord(&stranger), nullptr);

    EXPECT_EQ(view.firstSelectedRecord(), nullptr);
    // Selecting a record also makes its row the current index.
    view.selectRecord(at(2));
    EXPECT_EQ(view.firstSelectedRecord().get(), at(2));
    EXPECT_EQ(view.currentIndex().row(), 2);
    view.selectRecord(at(1)); // the selection moves, it does not grow
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view.firstSelectedRecord().get(), at(1));
    EXPECT_EQ(view.currentIndex().row(), 1);
    // An unknown record leaves the selection where it was.
    view.selectRecord(&stranger);
    EXPECT_EQ(view.firstSelectedRecord().get(), at(1));
}

TEST_F(FilledListTest, FindTextIgnoresCaseMatchesAnywhereAndStartsAfterTheGivenRecord) {
    struct Case {
        const char *text;
        int after; // -1: from the first record, which is a candidate itself
        int found; // -1: none
    };
    const Case cases[] = {
        {"docs", -1, 0}, {"docs", 0, 2}, {"ADM", -1, 1},      {"gr\u00fc\u00df", -1, 3},
        {"docs", 2, -1}, {"", 1, 2},     {"nowhere", -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " after " << c.after);
        const auto found =
            view.findText(QString::fromUtf8(c.text), c.after < 0 ? nullptr : at(c.after));
        EXPECT_EQ(found.get(), c.found < 0 ? nullptr : at(c.found));
    }
    GopherItem stranger;
    // A start record outside the model finds nothing instead of searching from the top.
    EXPECT_EQ(view.findText("docs", &stranger), nullptr);
}

TEST(ItemListViewTest, ARecordScrolledByItsDistanceFromTheTopLandsThere) {
    ItemListModel model;
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("1Menu " + std::to_string(i) + "\t/" + std::to_string(i) + "\th\t70");
    Fill(model, lines);
    ItemListView view;
    Show(view, model);
    EXPECT_EQ(view.viewRect(), view.viewport()->rect());

    for (int row : {150, 20, 199}) { // below the visible part, above it, the last one
        SCOPED_TRACE(row);
        const GopherItem *record = model.record(row).get();
        const QRect before = view.recordRect(record);
        // Scrolls by the record's distance from the top less 4, so it should land 4 pixels below
        // the top: a record at y = 3000 with the top at 0 scrolls by 2996.
        view.scrollVertically(before.top() - view.viewRect().top() - 4);
        const QRect after = view.recordRect(record);
        if (row == 199) { // the view cannot scroll past the end
            EXPECT_EQ(after.bottom(), view.viewRect().bottom());
            continue;
        }
        EXPECT_EQ(after.top(), view.viewRect().top() + 4);
        EXPECT_EQ(after.height(), before.height());
        // The record's rect starts at the description column, section 1, not at the icon column.
        EXPECT_EQ(after.left(), view.header()->sectionViewportPosition(1));
    }
    GopherItem stranger;
    // A record outside the model has no rect.
    EXPECT_FALSE(view.recordRect(&stranger).isValid());
}

// A list filled while nothing had the cursor: the first key already moves.
TEST(ItemListViewTest, TheFirstDownOrEndInANewListMoves) {
    const struct {
        Qt::Key key;
        int row;
    } cases[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 3}, {Qt::Key_Up, 0}};
    for (const auto &c : cases) {
        ItemListModel model;
        ItemListView view;
        Show(view, model);
        view.setFocus();
        // Focus and model come before the records, so no row has been made current when they
        // arrive.
        Fill(model,
             {"0One\t/1\th\t70", "0Two\t/2\th\t70", "0Three\t/3\th\t70", "0Four\t/4\th\t70"});
        GopherColumns(view);
        ASSERT_FALSE(view.currentIndex().isValid());
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        EXPECT_EQ(view.currentIndex().row(), c.row) << c.key;
    }
}

// A display text too long for its column is cut with an ellipsis; the tooltip shows it
// whole, as plain text. A text that fits has none, nor has the URL an information line lacks.
TEST(ItemListViewTest, ATextCutShortShowsWholeInItsTooltip) {
    // Tags plus 60 letters make the text far wider than the description column in a 400-pixel
    // view.
    const QString longText = QStringLiteral("<b>A very long description</b> ") + QString(60, 'x');
    ItemListModel model;
    Fill(model, {"i" + longText.toStdString() + "\t/1\th\t70", "iShort\t/2\th\t70"});
    ItemListView view;
    Show(view, model);
    GopherColumns(view);
    QApplication::processEvents();
    const auto tipAt = [&](int row) {
        QToolTip::hideText(); // goes after a short delay
        // Waits for the previous tip to go, so the visibility read below comes from this event.
        EXPECT_TRUE(ServeUntil([] { return !QToolTip::isVisible(); }));
        const QRect cell = view.visualRect(model.index(row, ItemListModel::DescriptionColumn));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        view.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString tip = tipAt(0);
    // The tip holds the escaped text, so the tags show as characters rather than as markup.
    EXPECT_TRUE(tip.contains(longText.toHtmlEscaped())) << tip.toStdString();
    // The short row gets no tip: its text is not cut and an information line has no URL to show.
    EXPECT_EQ(tipAt(1), QString());
    EXPECT_EQ(view.textElideMode(), Qt::ElideRight);
}

} // namespace
