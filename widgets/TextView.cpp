#include "widgets/TextView.h"

#include "widgets/TrustDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Gopher documents that use tabs were laid out for terminals with a stop every 8 columns.
constexpr int kTabColumns = 8;

// A loaded document's lines go into blocks of at most about this many characters or this
// many lines: a block is laid out as a whole whenever a line of it shows.
constexpr qsizetype kBlockLength = 4096;
constexpr int kBlockLines = 64;

} // namespace

TextView::TextView(QWidget *parent)
    : QPlainTextEdit(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    updateTabStops();
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { forgetLineCounts(position, added); });
}

// Jobs must not reach a view that is half gone.
TextView::~TextView() {
    detachHandle();
}

MsgResult TextView::handleMessage(const ReceivedMessage &message) {
    return DispatchMessage(
        message,
        // The phone-book and Gopher+ jobs ask through the view they fill.
        OnMessage(UM_TRUSTCERTIFICATE,
                  [this](TrustQuestion *question) { AnswerTrustQuestion(this, *question); }),
        OnMessage(MLM_QUERYTEXTLENGTH,
                  [this] {
                      // without the document's closing separator
                      return MsgResult{document()->characterCount() - 1};
                  }),
        OnMessage(MLM_DELETE,
                  [this](long start, long length) { return deleteText(start, length); }),
        OnMessage(MLM_DISABLEREFRESH,
                  [this] {
                      beginLoad();
                      return 1;
                  }),
        OnMessage(MLM_INSERT,
                  [this](const char *bytes, std::size_t count) {
                      if (bytes && count > 0)
                          insertChunk(std::string_view(bytes, count));
                      return 1;
                  }),
        OnMessage(MLM_SETSEL,
                  [this](long anchor, long position) {
                      setSelection(anchor, position);
                      return 1;
                  }),
        OnMessage(MLM_ENABLEREFRESH,
                  [this] {
                      endLoad();
                      return 1;
                  }),
        OnMessage(MLM_SETFOCUS, [this] {
            setFocus(Qt::OtherFocusReason);
            return 1;
        }));
}

MsgResult TextView::deleteText(long from, long count) {
    const int length = static_cast<int>(document()->characterCount() - 1);
    const int start = static_cast<int>(std::clamp<long>(from, 0, length));
    const int end = static_cast<int>(std::clamp<long>(from + count, start, length));
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return end - start;
}

void TextView::insertChunk(std::string_view bytes) {
    if (loading_)
        insertLoaded(bytes);
    else
        insertBytes(bytes);
}

void TextView::setSelection(long anchorAt, long positionAt) {
    const int length = static_cast<int>(document()->characterCount() - 1);
    const int anchor = static_cast<int>(std::clamp<long>(anchorAt, 0, length));
    const int position = static_cast<int>(std::clamp<long>(positionAt, 0, length));
    if (loading_) {
        endLoadSelection(anchor, position);
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TextView::endLoad() {
    loading_ = false;
    loadCursor_ = QTextCursor();
    setCenterOnScroll(false);
    setUndoRedoEnabled(true);
    // The view has shown every chunk as it came: nothing is left to repaint.
}

void TextView::insertBytes(std::string_view bytes) {
    insertPlainText(DecodeDocumentText(bytes));
}

void TextView::beginLoad() {
    // The loaded text is the document, not an edit the person could take back; an undo
    // record of a large document would also cost as much memory again.
    setUndoRedoEnabled(false);
    loading_ = true;
    // Keeps the scroll range from laying out the last page of the document at every insert.
    setCenterOnScroll(true);
    loadStart_ = textCursor().position();
    loadBlockLength_ = loadBlockLines_ = 0;
    loadCursor_ = QTextCursor(document());
    loadCursor_.setPosition(loadStart_);
}

void TextView::insertLoaded(std::string_view bytes) {
    // A cursor where the text goes in would move along behind it; the person's stays put.
    const QTextCursor own = textCursor();
    const int before = loadCursor_.position();
    const bool atInsert = !own.hasSelection() && own.position() == before;
    const int firstLine = loadCursor_.block().firstLineNumber();
    // The layout would have the whole view repainted after every chunk, though most chunks
    // go in below what the view shows, and a screen of long lines takes long to paint. Only
    // the scroll range needs to follow, and the screen if it shows the end.
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    {
        const QSignalBlocker quiet(layout);
        inserting_ = true;
        loadCursor_.insertText(groupLines(DecodeDocumentText(bytes)));
        inserting_ = false;
        countLines(document()->findBlock(before), true);
    }
    emit layout->documentSizeChanged(layout->documentSize());
    repaintFrom(firstLine);
    if (atInsert && textCursor().position() != before) {
        QTextCursor back(document());
        back.setPosition(before);
        setTextCursor(back);
    }
}

// A block of the document costs some hundred bytes and a few microseconds to insert, more
// than a line of text does itself. So a loaded document goes in as blocks of many lines,
// each line ended by a line separator, which the view shows as a line break like any other
// (and turns back into a line feed in the plain text it gives out).
QString TextView::groupLines(QString text) {
    qsizetype out = 0;
    const qsizetype size = text.size();
    QChar *chars = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = chars[i];
        const bool lineEnd = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            continue; // a CR LF is one line end
        if (!lineEnd) {
            chars[out++] = c;
            ++loadBlockLength_;
            continue;
        }
        const bool blockFull = loadBlockLength_ >= kBlockLength || ++loadBlockLines_ >= kBlockLines;
        chars[out++] = blockFull ? QChar(QChar::ParagraphSeparator) : QChar(QChar::LineSeparator);
        if (blockFull)
            loadBlockLength_ = loadBlockLines_ = 0;
    }
    text.truncate(out);
    return text;
}

// Until a block is laid out the layout counts it as one line, and a block of many lines
// would make the scroll range too short: each block gets its true count. The count is kept
// in the block's user state too, so that a new width, which has the layout forget all counts,
// costs no pass over the text; an edit has a block count afresh.
void TextView::countLines(QTextBlock block, bool fresh) {
    for (; block.isValid(); block = block.next()) {
        int lines = block.userState();
        if (fresh || lines < 1) {
            lines = static_cast<int>(block.text().count(QChar::LineSeparator)) + 1;
            block.setUserState(lines);
        }
        block.setLineCount(lines);
    }
}

void TextView::forgetLineCounts(int position, int added) {
    if (inserting_)
        return;
    for (QTextBlock block = document()->findBlock(position);
         block.isValid() && block.position() <= position + added; block = block.next())
        block.setUserState(-1);
}

// A new width has the layout forget all line counts.
void TextView::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    if (event->oldSize().width() == event->size().width())
        return;
    countLines(document()->firstBlock(), false);
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
}

// Repaints what the view shows from `line` on, if it shows that line. Without word wrap
// every line is one line spacing high; one line more is taken for rounding.
void TextView::repaintFrom(int line) {
    const int lineHeight = std::max(1, fontMetrics().lineSpacing());
    const int top = static_cast<int>(contentOffset().y()) +
                    (line - firstVisibleBlock().firstLineNumber() - 1) * lineHeight;
    if (top < viewport()->height())
        viewport()->update(0, std::max(0, top), viewport()->width(), viewport()->height());
}

// The end of a load puts the cursor where the loader says, unless the person has moved it
// or scrolled while the view filled: then they are reading, and the view stays as it is.
void TextView::endLoadSelection(int anchor, int position) {
    const QTextCursor own = textCursor();
    const bool untouched = !own.hasSelection() && own.position() == loadStart_ &&
                           verticalScrollBar()->value() == 0 && horizontalScrollBar()->value() == 0;
    if (!untouched)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TextView::changeEvent(QEvent *event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        avoidShaping();
        updateTabStops();
    }
}

// Documents are mostly plain text in a fixed-pitch face, where shaping changes nothing but
// costs much: the first screen of a document of 64 KiB lines would hold the window up for a
// quarter of a second. Qt still shapes text in scripts that need it. Only the document's font
// is changed; the widget keeps the font the person chose, which is what gets remembered.
void TextView::avoidShaping() {
    QFont font = document()->defaultFont();
    if (font.styleStrategy() & QFont::PreferNoShaping)
        return;
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    document()->setDefaultFont(font);
}

void TextView::updateTabStops() {
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * kTabColumns);
}
