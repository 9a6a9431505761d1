#pragma once

// The "Open URL" dialog: one field for a gopher:// URL or a bare "host[:port][/path]", whose
// drop-down holds the last ten links opened from it, newest first.

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QDialogButtonBox;

constexpr int kOpenUrlHistoryLength = 10;

class OpenUrlDialog : public QDialog {
public:
    explicit OpenUrlDialog(QWidget *parent = nullptr);

    QComboBox *field() const { return field_; }
    QDialogButtonBox *buttons() const { return buttons_; }
    // The URL of the link chosen, once the dialog is accepted.
    const std::string &url() const { return url_; }

private:
    void acceptTyped();

    QComboBox *field_ = nullptr;
    QDialogButtonBox *buttons_ = nullptr;
    std::string url_;
};

// The links kept in the profile, newest first.
std::vector<std::string> ReadOpenUrlHistory();
// Puts url at the top of the kept links, once, dropping the oldest beyond ten. A URL too
// long for a profile value is not kept.
void RememberOpenedUrl(const std::string &url);

// Shows the dialog modally; the chosen link's URL, or empty after Cancel.
std::string ShowOpenUrlDialog(QWidget *parent);
