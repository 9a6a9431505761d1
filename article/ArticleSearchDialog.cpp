#include "article/ArticleSearchDialog.h"

#include "shell/UiSeams.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

QString ArticleSearchText;

ArticleSearchDialog::ArticleSearchDialog(QWidget *owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Enter Search String"));
    entry_ = new QLineEdit;
    // The field takes no more than is kept: a character beyond that would silently not be
    // searched for.
    entry_->setMaxLength(kArticleSearchTextLength);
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
    const auto showHelp = [] { ShowHelpPanel(kArticleSearchHelpPanel); };
    connect(help_, &QPushButton::clicked, this, showHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, showHelp);

    // Every search starts from an empty field, whatever was searched before.
    entry_->clear();
    entry_->setFocus();
}

void ArticleSearchDialog::accept() {
    ArticleSearchText = entry_->text().left(kArticleSearchTextLength);
    done(1);
}

void ArticleSearchDialog::reject() {
    ArticleSearchText.clear();
    done(0);
}

int ShowArticleSearchDialog(QWidget *owner) {
    ArticleSearchDialog dialog(owner);
    return dialog.exec() == 1 ? 1 : 0;
}
