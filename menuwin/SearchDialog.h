#pragma once

// The "Enter Search String" dialog. Menu windows ask with it for the text that Find Next
// looks for and for the query of an index search; both are the one process-wide
// `searchText`, so whatever the user last confirmed is what the next find looks for in any
// menu window. Cancel empties it, for everyone.

#include "widgets/SearchStringDialog.h"

#include <QString>

#include <string>

constexpr int kSearchDialogHelpPanel = 10105;

// The bytes `searchText` takes for the entry's text: one line (control characters become
// spaces), UTF-8, cut to what it holds at a character boundary, so a query never ends in
// half a character.
std::string SearchTextBytes(const QString &text);

class SearchDialog : public SearchStringDialog {
public:
    explicit SearchDialog(QWidget *owner = nullptr);

    // OK: `searchText` becomes the entry's text, result 1.
    void accept() override;
    // Cancel, Escape and closing the window alike: `searchText` is emptied, result 0.
    void reject() override;
};

// Shows the dialog modally, owned by `owner`; 1 after OK (also with an empty field), 0
// otherwise. Either way `searchText` is set as above.
int ShowSearchDialog(QWidget *owner);
