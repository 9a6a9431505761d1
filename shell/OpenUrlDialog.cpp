/*
 * Keeps the Open URL history in the profile and runs the dialog that uses it. ShowOpenUrlDialog
 * builds the dialog, whose constructor fills the drop-down from ReadOpenUrlHistory. Open calls
 * acceptTyped, which parses the text, rebuilds the URL, records it with RememberOpenedUrl and
 * accepts. The caller then reads url().
 */
#include "shell/OpenUrlDialog.h"

#include "gopher/GopherUrl.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Keys count from one: index 0 is OpenURL1 and index 9 is OpenURL10.
std::string historyKey(int index) {
    return "OpenURL" + std::to_string(index + 1);
}

} // namespace

std::vector<std::string> ReadOpenUrlHistory() {
    std::vector<std::string> urls;
    for (int i = 0; i < kOpenUrlHistoryLength; ++i) {
        std::string url = ReadSetting(historyKey(i).c_str(), "");
        if (!url.empty())
            urls.push_back(std::move(url));
    }
    return urls;
}

void RememberOpenedUrl(const std::string &url) {
    if (url.empty() || url.size() > std::size_t(kMaxSettingLength))
        return;
    std::vector<std::string> urls = ReadOpenUrlHistory();
    // Dropping an exact copy first keeps each link once, so reopening the fifth link moves it to
    // the top without pushing out the tenth.
    std::erase(urls, url);
    urls.insert(urls.begin(), url);
    urls.resize(std::min<std::size_t>(urls.size(), kOpenUrlHistoryLength));
    // All ten keys are written, the ones past the list as empty, so no old link survives below a
    // shorter list.
    for (int i = 0; i < kOpenUrlHistoryLength; ++i)
        WriteSetting(historyKey(i).c_str(),
                     std::size_t(i) < urls.size() ? urls[std::size_t(i)].c_str() : "");
}

OpenUrlDialog::OpenUrlDialog(QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Open URL"));
    field_ = new QComboBox(this);
    field_->setEditable(true);
    field_->setInsertPolicy(QComboBox::NoInsert);
    field_->setMinimumContentsLength(48);
    // Links are ASCII: bytes outside it are written as %XX.
    for (const std::string &url : ReadOpenUrlHistory())
        field_->addItem(QString::fromLatin1(url));
    // Adding items makes the first one current; clearing both leaves the field empty instead of
    // showing the newest link.
    field_->setCurrentIndex(-1);
    field_->setEditText({});
    field_->lineEdit()->setPlaceholderText(QStringLiteral("gopher://host[:port]/[type][selector]"));

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Open"));
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] { acceptTyped(); });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&URL:"), field_);
    layout->addRow(buttons_);
}

// A text that is no link keeps the dialog open, with the reason, so it can be mended.
void OpenUrlDialog::acceptTyped() {
    const QByteArray typed = field_->currentText().toUtf8();
    const GopherUrlParse link = ParseTypedGopherAddress(typed.toStdString());
    if (!link.ok) {
        ShowMessageBox(this, QString::fromUtf8(link.error), QMessageBox::Warning);
        field_->setFocus();
        return;
    }
    // The kept URL is built from the parsed link, not from the typed text, so a bare host is kept
    // in the form GopherUrlOf makes.
    url_ = GopherUrlOf(link.url.item, link.url.search);
    RememberOpenedUrl(url_);
    accept();
}

std::string ShowOpenUrlDialog(QWidget *parent) {
    OpenUrlDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.url() : std::string();
}
