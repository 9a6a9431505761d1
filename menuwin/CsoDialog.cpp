#include "menuwin/CsoDialog.h"

#include "jobs/MenuWindowState.h"
#include "menuwin/SearchDialog.h"
#include "menuwin/Utf8LengthValidator.h"
#include "platform/Job.h"
#include "platform/UiSeams.h"
#include "widgets/TextView.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The query keeps 255 bytes of a field; the field takes no more, counted in bytes, so nothing
// typed is silently left out of it.
constexpr int kFieldLength = static_cast<int>(kShortTextLength);
// While the wait pointer shows, how often the dialog looks whether its query is done.
constexpr int kBusyWatchMs = 100;

QLineEdit *newField() {
    auto *field = new QLineEdit;
    field->setMaxLength(kFieldLength);
    field->setValidator(new Utf8LengthValidator(kFieldLength, field));
    QFont font(QStringLiteral("System"), 10);
    font.setStyleHint(QFont::SansSerif);
    field->setFont(font);
    return field;
}

} // namespace

CsoDialog::CsoDialog(QWidget *owner, std::shared_ptr<const GopherItem> item)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("CSO Phone Book Search"));
    QFont dialogFont(QStringLiteral("Helv"), 8);
    dialogFont.setStyleHint(QFont::SansSerif);
    setFont(dialogFont);

    name_ = newField();
    phone_ = newField();
    address_ = newField();
    email_ = newField();
    auto *queryGroup = new QGroupBox(QStringLiteral("Query"));
    auto *fields = new QFormLayout(queryGroup);
    fields->addRow(QStringLiteral("Name:"), name_);
    fields->addRow(QStringLiteral("Phone Number:"), phone_);
    fields->addRow(QStringLiteral("Address:"), address_);
    fields->addRow(QStringLiteral("E-mail Address:"), email_);

    results_ = new TextView;
    results_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    results_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    results_->setReadOnly(true);
    auto *resultsGroup = new QGroupBox(QStringLiteral("Results"));
    (new QVBoxLayout(resultsGroup))->addWidget(results_);

    ok_ = new QPushButton(QStringLiteral("OK"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    help_ = new QPushButton(QStringLiteral("Help"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {ok_, cancel_, help_})
        buttons->addWidget(button);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(queryGroup);
    layout->addWidget(resultsGroup, 1);
    layout->addLayout(buttons);
    resize(480, 420);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    const auto showHelp = [] { ShowHelpPanel(kCsoHelpPanel); };
    connect(help_, &QPushButton::clicked, this, showHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, showHelp);

    busyWatch_.setInterval(kBusyWatchMs);
    connect(&busyWatch_, &QTimer::timeout, this, [this] { followBusy(); });

    query_->resultsView = results_->handle();
    query_->item = std::move(item);
    name_->setFocus();
}

CsoDialog::~CsoDialog() {
    query_->closed.set();
}

void CsoDialog::reject() {
    // A query still running lets its connection go now, not when the dialog is deleted.
    query_->closed.set();
    QDialog::reject();
}

void CsoDialog::accept() {
    const std::string name = SearchTextBytes(name_->text());
    const std::string phone = SearchTextBytes(phone_->text());
    const std::string address = SearchTextBytes(address_->text());
    const std::string email = SearchTextBytes(email_->text());
    // A bare "query" is no complete command: the server would wait for the rest of it.
    const bool nothingToAsk = name.empty() && phone.empty() && address.empty() && email.empty();
    // One query at a time: the record and the view are the dialog's own.
    if (nothingToAsk || query_->busy.load() != 0 || !query_->item) {
        Beep(100, 100);
        return;
    }
    query_->name = name;
    query_->phone = phone;
    query_->address = address;
    query_->email = email;
    query_->busy = 1;
    // The last answer must not read as this query's, should this one fail.
    results_->clear();
    // A query that ends on an exception shows why in the view and is no longer busy.
    auto onFailure = [query = query_,
                      show = TextViewFailureReport(query_->resultsView)](const char *reason) {
        show(reason);
        query->busy = 0;
    };
    if (!StartJob(RunCsoQuery, kCsoJobStackSize, query_, onFailure))
        query_->busy = 0;
    followBusy();
}

void CsoDialog::followBusy() {
    const bool busy = query_->busy.load() != 0;
    if (busy == waitShown_)
        return;
    waitShown_ = busy;
    if (busy) {
        setCursor(Qt::WaitCursor);
        // Fields and view have a pointer of their own, the text cursor, that would show.
        for (QWidget *w : std::initializer_list<QWidget *>{name_, phone_, address_, email_,
                                                           results_->viewport()})
            w->setCursor(Qt::WaitCursor);
        busyWatch_.start();
    } else {
        unsetCursor();
        for (QWidget *w : std::initializer_list<QWidget *>{name_, phone_, address_, email_,
                                                           results_->viewport()})
            w->setCursor(Qt::IBeamCursor);
        busyWatch_.stop();
    }
}

void ShowCsoDialog(QWidget *owner) {
    CsoDialog dialog(owner, currentItem);
    dialog.exec();
}
