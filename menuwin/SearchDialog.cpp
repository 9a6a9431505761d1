#include "menuwin/SearchDialog.h"

#include "jobs/MenuWindowState.h"

#include <QByteArray>
#include <QLineEdit>

std::string SearchTextBytes(const QString &text) {
    // Keys cannot put control characters into the one-line field, but pasting can. A TAB,
    // CR or LF in an index query would end the request line or start a Gopher+ field, and
    // no display text holds one, so each becomes a space, as the pasted line reads.
    QString line = text;
    for (QChar &c : line)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    const QByteArray bytes = line.toUtf8();
    auto end = static_cast<qsizetype>(kShortTextLength);
    if (bytes.size() <= end)
        return bytes.toStdString();
    // bytes[end] is the first byte that does not fit; if it continues a character, that
    // whole character goes.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return std::string(bytes.constData(), static_cast<std::size_t>(end));
}

// `searchText` holds 255: a 256th character that the field took would silently not be
// searched for.
SearchDialog::SearchDialog(QWidget *owner)
    : SearchStringDialog(owner, kSearchDialogHelpPanel, static_cast<int>(kShortTextLength)) {}

void SearchDialog::accept() {
    searchText.set(SearchTextBytes(entryField()->text()));
    done(1);
}

void SearchDialog::reject() {
    searchText.set("");
    done(0);
}

int ShowSearchDialog(QWidget *owner) {
    SearchDialog dialog(owner);
    return dialog.exec() == 1 ? 1 : 0;
}
