#pragma once

// The "CSO Phone Book Search" dialog: name, phone number, address and e-mail fields, and a
// result view that each query fills with the nameserver's reply. The dialog stays open for
// further queries, and the fields keep their text for the next one.

#include "jobs/CsoQuery.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QLineEdit;
class QPushButton;
class TextView;

constexpr int kCsoHelpPanel = 20000;

class CsoDialog : public QDialog {
public:
    CsoDialog(QWidget *owner, std::shared_ptr<const GopherItem> item);
    // A query still running leaves the dialog alone from here on.
    ~CsoDialog() override;

    // The controls, for the program's own tests.
    QLineEdit *nameField() const { return name_; }
    QLineEdit *phoneField() const { return phone_; }
    QLineEdit *addressField() const { return address_; }
    QLineEdit *emailField() const { return email_; }
    TextView *resultsView() const { return results_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *helpButton() const { return help_; }
    const std::shared_ptr<CsoQuery> &query() const { return query_; }

    // OK: starts a query with the fields as they are. Beeps instead, and sends nothing, when
    // every field is empty or a query of this dialog still runs.
    void accept() override;
    // Cancel, Escape and the window's close: a query still running ends at once and leaves
    // the dialog alone.
    void reject() override;

private:
    void followBusy();

    QLineEdit *name_ = nullptr;
    QLineEdit *phone_ = nullptr;
    QLineEdit *address_ = nullptr;
    QLineEdit *email_ = nullptr;
    TextView *results_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *help_ = nullptr;
    std::shared_ptr<CsoQuery> query_ = std::make_shared<CsoQuery>();

    // The wait pointer follows `busy`, which the job clears without telling the dialog.
    bool waitShown_ = false;
    QTimer busyWatch_;
};

// Shows the dialog modally, owned by `owner`, for the item in `currentItem`.
void ShowCsoDialog(QWidget *owner);
