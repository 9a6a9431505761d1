/*
 * Stores the article windows' shared search text: OK keeps the entry's text, cut to
 * kArticleSearchTextLength characters, and ends with 1; any other close empties it and ends with
 * 0.
 */
#include "article/ArticleSearchDialog.h"

#include <QLineEdit>

QString ArticleSearchText;

ArticleSearchDialog::ArticleSearchDialog(QWidget *owner)
    : SearchStringDialog(owner, kArticleSearchHelpPanel, kArticleSearchTextLength) {}

void ArticleSearchDialog::accept() {
    ArticleSearchText = entryField()->text().left(kArticleSearchTextLength);
    done(1);
}

void ArticleSearchDialog::reject() {
    ArticleSearchText.clear();
    done(0);
}

int ShowArticleSearchDialog(QWidget *owner) {
    ArticleSearchDialog dialog(owner);
    // Any result but 1 is reported as 0.
    return dialog.exec() == 1 ? 1 : 0;
}
