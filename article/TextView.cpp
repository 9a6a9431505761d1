#include "article/TextView.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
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
    if (msg != MLM_INSERT)
        applyHeldText(); // every other operation sees the whole text inserted so far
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
        refreshOff_ = true;
        setUpdatesEnabled(false);
        // The loaded text is the document, not an edit the user could take back; an undo
        // record of a large document would also cost as much memory again.
        setUndoRedoEnabled(false);
        return 1;
    case MLM_INSERT:
        if (p1 && p2 > 0) {
            const std::string_view bytes(MsgText(p1), static_cast<std::size_t>(p2));
            if (refreshOff_)
                held_ += DecodeDocumentText(bytes);
            else
                insertBytes(bytes);
        }
        return 1;
    case MLM_SETSEL: {
        const int length = static_cast<int>(document()->characterCount() - 1);
        QTextCursor cursor(document());
        cursor.setPosition(static_cast<int>(std::clamp<MsgParam>(p1, 0, length)));
        cursor.setPosition(static_cast<int>(std::clamp<MsgParam>(p2, 0, length)),
                           QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        return 1;
    }
    case MLM_ENABLEREFRESH:
        refreshOff_ = false;
        setUndoRedoEnabled(true);
        setUpdatesEnabled(true);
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
    applyHeldText();
    insertPlainText(DecodeDocumentText(bytes));
}

void TextView::applyHeldText() {
    if (held_.isEmpty())
        return;
    QString text;
    text.swap(held_);
    insertPlainText(text);
}

void TextView::changeEvent(QEvent *event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateTabStops();
}

void TextView::updateTabStops() {
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * kTabColumns);
}
