#include "menuwin/SearchDialog.h"

#include "menuwin/MenuWindowState.h"
#include "shell/UiSeams.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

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

SearchDialog::SearchDialog(QWidget *owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Enter Search String"));
    entry_ = new QLineEdit;
    // `searchText` holds 255: a 256th character that the field took would silently not be
    // searched for.
    entry_->setMaxLength(static_cast<int>(kShortTextLength));
    ok_ = new QPushButton(QStringLiteral("OK"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    help_ = new QPushButton(QStringLiteral("Help"));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {ok_, cancel_, help_})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(entry_);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    const auto showHelp = [] { ShowHelpPanel(kSearchDialogHelpPanel); };
    connect(help_, &QPushButton::clicked, this, showHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, showHelp);

    // Every search starts from an empty field, whatever was searched before.
    entry_->clear();
    entry_->setFocus();
}

void SearchDialog::accept() {
    searchText.set(SearchTextBytes(entry_->text()));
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
