#include "article/TextView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

// Gopher documents that use tabs were laid out for terminals with a stop every 8 columns.
constexpr int kTabColumns = 8;

} // namespace

TextView::TextView(QWidget *parent)
    : QPlainTextEdit(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    updateTabStops();
}

// Jobs must not reach a view that is half gone.
TextView::~TextView() {
    detachHandle();
}

MsgResult TextView::handleMessage(int msg, MsgParam p1, MsgParam p2) {
    switch (msg) {
    case MLM_QUERYTEXTLENGTH:
        return document()->characterCount() - 1; // without the document's closing separator
    case MLM_DELETE: {
        const int length = static_cast<int>(document()->characterCount() - 1);
        const int start = static_cast<int>(std::clamp<MsgParam>(p1, 0, length));
        const int end = static_cast<int>(std::clamp<MsgParam>(p1 + p2, start, length));
        QTextCursor cursor(document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return end - start;
    }
    case MLM_DISABLEREFRESH:
        beginLoad();
        return 1;
    case MLM_INSERT:
        if (p1 && p2 > 0) {
            const std::string_view bytes(MsgText(p1), static_cast<std::size_t>(p2));
            if (loading_)
                insertLoaded(bytes);
            else
                insertBytes(bytes);
        }
        return 1;
    case MLM_SETSEL: {
        const int length = static_cast<int>(document()->characterCount() - 1);
        const int anchor = static_cast<int>(std::clamp<MsgParam>(p1, 0, length));
        const int position = static_cast<int>(std::clamp<MsgParam>(p2, 0, length));
        if (loading_) {
            endLoadSelection(anchor, position);
            return 1;
        }
        QTextCursor cursor(document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        return 1;
    }
    case MLM_ENABLEREFRESH:
        loading_ = false;
        loadCursor_ = QTextCursor();
        setCenterOnScroll(false);
        setUndoRedoEnabled(true);
        viewport()->update();
        return 1;
    case MLM_SETFOCUS:
        setFocus(Qt::OtherFocusReason);
        return 1;
    default:
        return 0;
    }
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
    loadCursor_ = QTextCursor(document());
    loadCursor_.setPosition(loadStart_);
}

void TextView::insertLoaded(std::string_view bytes) {
    // A cursor where the text goes in would move along behind it; the person's stays put.
    const QTextCursor own = textCursor();
    const int before = loadCursor_.position();
    const bool atInsert = !own.hasSelection() && own.position() == before;
    const int firstBlock = loadCursor_.blockNumber();
    const QString text = DecodeDocumentText(bytes);
    {
        // The layout would have the whole view repainted after every chunk, though most
        // chunks go in below what the view shows, and a screen of long lines takes long to
        // paint. Only the scroll range needs to follow, and the screen if it shows the end.
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        const QSignalBlocker quiet(layout);
        loadCursor_.insertText(text);
        emit layout->documentSizeChanged(layout->documentSize());
    }
    if (showsBlock(firstBlock))
        viewport()->update();
    if (atInsert && textCursor().position() != before) {
        QTextCursor back(document());
        back.setPosition(before);
        setTextCursor(back);
    }
}

// Without word wrap every block of the view is one line high.
bool TextView::showsBlock(int block) const {
    const int lineHeight = std::max(1, fontMetrics().lineSpacing());
    return block <= firstVisibleBlock().blockNumber() + viewport()->height() / lineHeight + 1;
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
    if (event->type() == QEvent::FontChange)
        updateTabStops();
}

void TextView::updateTabStops() {
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * kTabColumns);
}
