#pragma once

// The "Enter Search String" dialog that menu and article windows share: an empty entry
// field, OK, Cancel and Help. What OK and Cancel do with the text is the window kind's own.

#include <QDialog>

class QLineEdit;
class QPushButton;

class SearchStringDialog : public QDialog {
public:
    // `helpPanel` is shown by Help and F1; the field takes at most `maxLength` characters,
    // what the window kind keeps, so no typed character is silently left out.
    SearchStringDialog(QWidget *owner, int helpPanel, int maxLength);

    // The controls, for the program's own tests.
    QLineEdit *entryField() const { return entry_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *helpButton() const { return help_; }

private:
    QLineEdit *entry_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *help_ = nullptr;
};
