// PopulateTextView: what each mode makes of a file, the order of the view operations, and
// the real text view after a load.

#include "jobs/ArticleFetch.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A view that keeps the operations it was sent and the bytes inserted, exactly.
class RecordingView : public MessageTarget {
public:
    MsgResult handleMessage(const ReceivedMessage &message) override {
        Op op{message.number(), 0, 0};
        const auto keep = [&op](long first, long second) {
            op.p1 = first;
            op.p2 = second;
        };
        DispatchMessage(message, OnMessage(MLM_DELETE, keep), OnMessage(MLM_SETSEL, keep),
                        OnMessage(MLM_INSERT, [this, &op](const char *bytes, std::size_t count) {
                            op.p2 = static_cast<long>(count);
                            inserts.emplace_back(bytes, count);
                        }));
        ops.push_back(op);
        return message.is(MLM_QUERYTEXTLENGTH) ? 17 : 1;
    }
    std::string text() const {
        std::string all;
        for (const auto &s : inserts)
            all += s;
        return all;
    }
    // The numbers an operation carries: start and length, anchor and cursor, or (for an
    // insert) the count.
    struct Op {
        int msg;
        long p1, p2;
        bool operator==(const Op &) const = default;
    };
    std::vector<Op> ops;
    std::vector<std::string> inserts;
};

std::string populate(RecordingView &view, const std::string &bytes, int mode) {
    WriteFile("reply.txt", bytes);
    const WindowHandle handle = view.handle();
    RunJobServingMessages([&] { PopulateTextView(handle, "reply.txt", mode); });
    return view.text();
}

// A line of 600 characters whose second 511-character piece would begin with `c`.
std::string longLine(char c) {
    std::string line(600, 'x');
    line[511] = c;
    return line + "\r\n";
}

struct Case {
    const char *name;
    int mode;
    std::string file;
    std::string shown; // everything inserted, the final CR LF included
};

TEST(PopulateTextViewTest, ModesShowTheFileAsTheySay) {
    const std::vector<Case> cases = {
        {"plain text stays as it is", kPlainTextMode, "  col 1   col 2\r\n+plus\r\n-minus\r\n\tx\n",
         "  col 1   col 2\r\n+plus\r\n-minus\r\n\tx\n\r\n"},
        {"plain long line whole", kPlainTextMode, longLine('+') + "next\r\n",
         longLine('+') + "next\r\n\r\n"},
        {"plain empty file", kPlainTextMode, "", "\r\n"},
        {"plain without a last line end", kPlainTextMode, "end", "end\r\n"},
        {"attributes: headers out, one empty line between blocks", kAttributeListingMode,
         "+INFO: 0About\t/about\thost\t70\t+\r\n+ADMIN:\r\n Admin: Ann <a@b>\r\n"
         " Mod-Date: <20240101>\r\n+ABSTRACT:\r\n A short abstract\r\n",
         " Admin: Ann <a@b>\r\n Mod-Date: <20240101>\r\n\n A short abstract\r\n\r\n"},
        {"attributes: only headers", kAttributeListingMode, "+INFO: 1x\r\n+ADMIN:\r\n", "\r\n"},
        {"attributes: a long line's later part is no header", kAttributeListingMode,
         "+ADMIN:\r\n" + longLine('+'), longLine('+') + "\r\n"},
        {"phone book: worked example and a two-digit entry", kPhoneBookMode,
         "102:There were 2 matches to your request.\r\n"
         "-200:1:        title: Librarian\r\n"
         "-200:1:   department: Physics\r\n"
         "-200:12:        title: Dean\r\n"
         "200:Ok.\r\n"
         "501:No matches to your query.\r\n",
         "There were 2 matches to your request.\r\n"
         "title: Librarian\r\n"
         "department: Physics\r\n"
         "title: Dean\r\n"
         "Ok.\r\n"
         "501:No matches to your query.\r\n\r\n"},
        {"phone book: a long line's later part is no entry", kPhoneBookMode, "501:" + longLine('-'),
         "501:" + longLine('-') + "\r\n"},
        {"phone book: short entry line and bare code", kPhoneBookMode, "-200\r\n200", "\r\n"},
        {"unknown mode shows nothing", 3, "text\r\n", "\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingView view;
        EXPECT_EQ(populate(view, c.file, c.mode), c.shown);
    }
}

TEST(PopulateTextViewTest, EmptiesFirstInsertsInChunksAndEndsAtTheStart) {
    TempDir dir;
    RecordingView view;
    const std::string line = "A line of a long document, forty bytes\r\n";
    std::string file;
    for (int i = 0; i < 30000; ++i)
        file += line;
    EXPECT_EQ(populate(view, file, kPlainTextMode), file + "\r\n");

    ASSERT_GE(view.ops.size(), 5u);
    using Op = RecordingView::Op;
    EXPECT_EQ(view.ops[0], (Op{MLM_QUERYTEXTLENGTH.number, 0, 0}));
    EXPECT_EQ(view.ops[1], (Op{MLM_DELETE.number, 0, 17}));
    EXPECT_EQ(view.ops[2], (Op{MLM_DISABLEREFRESH.number, 0, 0}));
    EXPECT_EQ(view.ops[view.ops.size() - 2], (Op{MLM_SETSEL.number, 0, 0}));
    EXPECT_EQ(view.ops.back(), (Op{MLM_ENABLEREFRESH.number, 0, 0}));
    // Chunks of many whole lines: few round trips, and no line split between two inserts.
    ASSERT_GT(view.inserts.size(), 2u);
    EXPECT_LT(view.inserts.size(), 100u);
    for (std::size_t i = 0; i + 1 < view.inserts.size(); ++i)
        EXPECT_EQ(view.inserts[i].size() % line.size(), 0u) << i;
}

// A line longer than the view takes is shown as lines of at most 64 KiB, each cut on a whole
// UTF-8 character and never inside a CR LF; the file is only read.
TEST(PopulateTextViewTest, LongLinesShowAsLinesOf64KiB) {
    constexpr std::size_t k = 64 * 1024;
    const std::string e = "\xc3\xa9"; // two bytes of UTF-8
    const std::string a(k - 1, 'a');
    const std::string exact(k, 'x');
    const std::string headerTail(70000, 'z');
    const std::vector<Case> cases = {
        {"a character across the cut goes whole into the next line", kPlainTextMode,
         a + e + std::string(k, 'b') + "\r\nnext\r\n",
         a + "\n" + e + std::string(k - 2, 'b') + "\n" + "bb\r\nnext\r\n\r\n"},
        {"exactly 64 KiB before CR LF or LF stays one line", kPlainTextMode,
         exact + "\r\n" + exact + "\n" + exact, exact + "\r\n" + exact + "\n" + exact + "\r\n"},
        {"one more character is cut off, also before a CR", kPlainTextMode,
         exact + "y\r\n" + exact + "\r", exact + "\ny\r\n" + exact + "\n\r\r\n"},
        {"attributes: a long line's later piece is no header", kAttributeListingMode,
         "+ADMIN:\r\n" + exact + "+plus\r\n", exact + "\n+plus\r\n\r\n"},
        {"attributes: all of a long header is hidden", kAttributeListingMode,
         "text\r\n+INFO: " + headerTail + "\r\nmore\r\n", "text\r\n\nmore\r\n\r\n"},
        {"phone book: a long entry's later piece is no entry", kPhoneBookMode,
         "-200:1:   " + std::string(k - 10, 'n') + "-200:2: x\r\n",
         std::string(k - 10, 'n') + "\n-200:2: x\r\n\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RecordingView view;
        EXPECT_TRUE(populate(view, c.file, c.mode) == c.shown);
        EXPECT_TRUE(ReadFile("reply.txt") == c.file);
    }
}

TEST(PopulateTextViewTest, MissingFileLeavesTheViewEmptyWithRefreshOn) {
    TempDir dir;
    RecordingView view;
    const WindowHandle handle = view.handle();
    RunJobServingMessages([&] { PopulateTextView(handle, "no-such.txt", kPlainTextMode); });
    using Op = RecordingView::Op;
    EXPECT_EQ(view.ops, (std::vector<Op>{{MLM_QUERYTEXTLENGTH.number, 0, 0},
                                         {MLM_DELETE.number, 0, 17},
                                         {MLM_DISABLEREFRESH.number, 0, 0},
                                         {MLM_SETSEL.number, 0, 0},
                                         {MLM_ENABLEREFRESH.number, 0, 0}}));
}

TEST(PopulateTextViewTest, RealViewShowsDecodedTextWithTheCursorAtTheStart) {
    TempDir dir;
    TextView view;
    view.resize(400, 300);
    view.show();
    view.setPlainText("old content that must go");
    QTextCursor selection = view.textCursor();
    selection.setPosition(3);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);

    WriteFile("doc.txt", "    ASCII  |  art\r\n"
                         "caf\xc3\xa9 UTF-8\r\n"
                         "caf\xe9 Latin-1\r\n");
    const WindowHandle handle = view.handle();
    RunJobServingMessages([&] { PopulateTextView(handle, "doc.txt", kPlainTextMode); });

    EXPECT_EQ(view.toPlainText(), QString::fromUtf8("    ASCII  |  art\n"
                                                    "caf\u00e9 UTF-8\n"
                                                    "caf\u00e9 Latin-1\n\n"));
    EXPECT_EQ(view.textCursor().position(), 0);
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_TRUE(view.updatesEnabled());
    EXPECT_EQ(view.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(QFontInfo(view.font()).fixedPitch());
    // The load is not an edit the user can take back.
    EXPECT_FALSE(view.document()->isUndoAvailable());

    // An empty file: only the final line end.
    WriteFile("empty.txt", "");
    RunJobServingMessages([&] { PopulateTextView(handle, "empty.txt", kPlainTextMode); });
    EXPECT_EQ(view.toPlainText(), "\n");
}

// Filled chunk by chunk, the view ends with the document's text: every line, in order,
// decoded line by line, with long lines broken and nothing doubled at the chunk seams.
TEST(PopulateTextViewTest, RealViewHoldsTheWholeDocumentAfterAChunkedFill) {
    TempDir dir;
    std::string file;
    QString expected;
    for (int i = 0; i < 40000; ++i) {
        const std::string n = std::to_string(i);
        file += "line " + n + "\tcaf\xc3\xa9\r\n" + "Latin-1 " + n + " caf\xe9\n";
        expected +=
            QString::fromUtf8("line " + n + "\tcaf\u00e9\n" + "Latin-1 " + n + " caf\u00e9\n");
        if (i == 20000) {
            file += std::string(100000, '#') + "\r\n";
            expected += QString(65536, u'#') + u'\n' + QString(100000 - 65536, u'#') + u'\n';
        }
    }
    expected += u'\n';
    WriteFile("doc.txt", file);
    TextView view;
    view.resize(400, 300);
    view.show();
    const WindowHandle handle = view.handle();
    RunJobServingMessages([&] { PopulateTextView(handle, "doc.txt", kPlainTextMode); });
    EXPECT_TRUE(view.toPlainText() == expected);
    EXPECT_EQ(view.textCursor().position(), 0);
    EXPECT_FALSE(view.document()->isUndoAvailable());
    EXPECT_EQ(view.document()->lineCount(), expected.count(u'\n') + 1);
    // A new width has the layout count again; the scroll range still reaches the last line.
    view.resize(600, 300);
    ServeMessagesFor(20);
    EXPECT_EQ(view.document()->lineCount(), expected.count(u'\n') + 1);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const QPoint bottomLeft(2, view.viewport()->height() - 4);
    EXPECT_GT(view.cursorForPosition(bottomLeft).position(),
              view.document()->characterCount() - 40);
    // A line broken in two by the person, then another width: one line more.
    QTextCursor edit(view.document());
    edit.setPosition(3);
    edit.insertText("\n");
    view.resize(500, 300);
    ServeMessagesFor(20);
    EXPECT_EQ(view.document()->lineCount(), expected.count(u'\n') + 2);
    edit.deletePreviousChar();
    // What the person copies has plain line feeds too.
    view.selectAll();
    view.copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == expected);
}

// The view shows the first chunk at once. A person who reads on meanwhile (moves the cursor,
// scrolls) keeps the cursor and the place when the load ends.
TEST(PopulateTextViewTest, TheViewShowsTextWhileItFillsAndKeepsTheReadersPlace) {
    TempDir dir;
    std::string file;
    for (int i = 0; i < 100000; ++i)
        file += "line " + std::to_string(i) + "\r\n";
    WriteFile("doc.txt", file);

    class ReadingView : public TextView {
    public:
        MsgResult handleMessage(const ReceivedMessage &message) override {
            const MsgResult result = TextView::handleMessage(message);
            if (message.is(MLM_INSERT) && ++inserts == 2 && readOn) {
                shownWhileLoading = toPlainText().left(14);
                QTextCursor cursor = textCursor();
                cursor.setPosition(30);
                setTextCursor(cursor);
                verticalScrollBar()->setValue(100);
                scrolledTo = verticalScrollBar()->value();
            } else if (message.is(MLM_INSERT) && inserts == 2) {
                shownWhileLoading = toPlainText().left(14);
            }
            return result;
        }
        bool readOn = true;
        int inserts = 0;
        int scrolledTo = 0;
        QString shownWhileLoading;
    };
    for (const bool readOn : {true, false}) {
        SCOPED_TRACE(readOn);
        ReadingView view;
        view.readOn = readOn;
        view.resize(400, 300);
        view.show();
        const WindowHandle handle = view.handle();
        RunJobServingMessages([&] { PopulateTextView(handle, "doc.txt", kPlainTextMode); });
        ASSERT_GT(view.inserts, 2);
        EXPECT_EQ(view.shownWhileLoading, "line 0\nline 1\n");
        EXPECT_EQ(view.document()->lineCount(), 100002);
        if (readOn) {
            EXPECT_GT(view.scrolledTo, 0);
            EXPECT_EQ(view.textCursor().position(), 30);
            EXPECT_EQ(view.verticalScrollBar()->value(), view.scrolledTo);
        } else {
            EXPECT_EQ(view.textCursor().position(), 0);
            EXPECT_EQ(view.verticalScrollBar()->value(), 0);
        }
    }
}

TEST(PopulateTextViewTest, ViewClosedBeforeOrDuringTheLoadIsLeftAlone) {
    TempDir dir;
    std::string file;
    for (int i = 0; i < 200000; ++i)
        file += "line " + std::to_string(i) + "\r\n";
    WriteFile("doc.txt", file);

    // Closed before the job starts: every operation returns at once.
    auto view = std::make_unique<TextView>();
    const WindowHandle gone = view->handle();
    view.reset();
    RunJobServingMessages([&] { PopulateTextView(gone, "doc.txt", kPlainTextMode); });

    // Closed after its second chunk: the job stops reading rather than feed nobody.
    class ClosingView : public RecordingView {
    public:
        MsgResult handleMessage(const ReceivedMessage &message) override {
            const MsgResult r = RecordingView::handleMessage(message);
            if (inserts.size() == 2)
                detachHandle();
            return r;
        }
    } closing;
    const WindowHandle handle = closing.handle();
    RunJobServingMessages([&] { PopulateTextView(handle, "doc.txt", kPlainTextMode); });
    EXPECT_EQ(closing.inserts.size(), 2u);
    EXPECT_FALSE(handle.isAlive());
}

} // namespace
