#pragma once

// The "Additional Information" dialog of a Gopher+ item: a word-wrapped view that its job
// fills with the item's attribute blocks, and Close.

#include "jobs/GopherPlusInfo.h"

#include <QDialog>

#include <memory>

class QPushButton;
class TextView;

class GopherPlusDialog : public QDialog {
public:
    // Starts the job for `item` at once.
    GopherPlusDialog(QWidget *owner, std::shared_ptr<const GopherItem> item);
    // The job, if it still runs, leaves the dialog alone from here on.
    ~GopherPlusDialog() override;

    TextView *view() const { return view_; }
    QPushButton *closeButton() const { return close_; }
    const std::shared_ptr<GopherPlusRequest> &request() const { return request_; }

private:
    TextView *view_ = nullptr;
    QPushButton *close_ = nullptr;
    std::shared_ptr<GopherPlusRequest> request_ = std::make_shared<GopherPlusRequest>();
};

// Shows the dialog modally, owned by `owner`, for the item in `currentItem`.
void ShowGopherPlusDialog(QWidget *owner);
