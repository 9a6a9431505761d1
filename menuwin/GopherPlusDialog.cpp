#include "menuwin/GopherPlusDialog.h"

#include "jobs/MenuWindowState.h"
#include "menuwin/ItemListModel.h"
#include "platform/Job.h"
#include "platform/UiSeams.h"
#include "widgets/CommandActions.h"
#include "widgets/TextView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kGopherPlusHelpPanel = 5; // what F1 shows: the panel on Gopher+ information
}

GopherPlusDialog::GopherPlusDialog(QWidget *owner, std::shared_ptr<const GopherItem> item)
    : QDialog(owner) {
    AddHelpKey(this, kGopherPlusHelpPanel);
    setWindowTitle(WindowTitleText(QStringLiteral("Additional Information for \"%1\"")
                                       .arg(DecodeDisplayText(item ? item->display() : ""))));
    view_ = new TextView;
    // Attribute texts are prose, not laid-out documents.
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view_->setReadOnly(true);
    close_ = new QPushButton(MenuText("~Close"));
    close_->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    resize(560, 260);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    request_->view = view_->handle();
    request_->item = std::move(item);
    // Busy from here, not from the job's first step: the job may start a moment later.
    if (request_->item) {
        request_->busy = 1;
        // A job that ends on an exception shows why in the view and is no longer busy.
        auto onFailure = [request = request_,
                          show = TextViewFailureReport(request_->view)](const char *reason) {
            show(reason);
            request->busy = 0;
        };
        if (!StartJob(FetchGopherPlusInfo, kGopherPlusJobStackSize, request_, onFailure))
            request_->busy = 0;
    }
}

GopherPlusDialog::~GopherPlusDialog() {
    request_->closed.set();
}

void ShowGopherPlusDialog(QWidget *owner) {
    GopherPlusDialog dialog(owner, currentItem);
    dialog.exec();
}
