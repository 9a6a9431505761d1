/*
 * Builds the search-string dialog: an entry field above a row of OK, Cancel and Help, with OK
 * accepting and Cancel rejecting the dialog. Help and the help-contents key both show the same
 * panel, and the caller decides what acceptance does with the text.
 */
#include "widgets/SearchStringDialog.h"

#include "platform/UiSeams.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

SearchStringDialog::SearchStringDialog(QWidget *owner, int helpPanel, int maxLength)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Enter Search String"));
    entry_ = new QLineEdit;
    entry_->setMaxLength(maxLength);
    ok_ = new QPushButton(QStringLiteral("OK"));
    // The default button, so Enter in the field accepts the dialog.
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
    // Captures the panel number by value, so both connections keep it after the constructor
    // returns.
    const auto showHelp = [helpPanel] { ShowHelpPanel(helpPanel); };
    connect(help_, &QPushButton::clicked, this, showHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, showHelp);

    // Every search starts from an empty field, whatever was searched before.
    entry_->clear();
    entry_->setFocus();
}
