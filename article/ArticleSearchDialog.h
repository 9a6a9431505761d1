#pragma once

// The "Enter Search String" dialog of article windows. What the user confirms becomes
// `ArticleSearchText`, which every article window's Find Next looks for; the menu windows
// keep a search text of their own. Cancel empties it, for every article window.

#include "widgets/SearchStringDialog.h"

#include <QString>

constexpr int kArticleSearchHelpPanel = 10403;

// The longest search text the article windows keep.
constexpr int kArticleSearchTextLength = 255;

// Shared by all article windows for the life of the program, empty at start. Window thread
// only.
extern QString ArticleSearchText;

class ArticleSearchDialog : public SearchStringDialog {
public:
    explicit ArticleSearchDialog(QWidget *owner = nullptr);

    // OK: `ArticleSearchText` becomes the entry's text, result 1.
    void accept() override;
    // Cancel, Escape and closing the dialog alike: `ArticleSearchText` is emptied, result 0.
    void reject() override;
};

// Shows the dialog modally, owned by `owner`; 1 after OK, 0 otherwise.
int ShowArticleSearchDialog(QWidget *owner);
