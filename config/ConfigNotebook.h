#pragma once

// The configuration notebook: the one place where the user edits the program's options,
// the external programs it starts and the extensions of saved files. A modal dialog with
// two pages, "General" and "File Types", tabs at the bottom. There is no OK or Cancel: when
// the notebook closes (Escape or the close button) every page that was shown writes all of
// its fields to the profile, and a page never shown writes nothing.

#include <QDialog>

#include <array>

class QTabWidget;

class ConfigPage;

class ConfigNotebook : public QDialog {
public:
    enum Page { GeneralPage, FileTypesPage, PageCount };

    explicit ConfigNotebook(QWidget *owner);
    ~ConfigNotebook() override;

    QTabWidget *notebook() const { return notebook_; }
    // The page's contents; null until the page has been shown once.
    QWidget *page(Page page) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pageSelected(int index);

    QTabWidget *notebook_ = nullptr;
    std::array<ConfigPage *, PageCount> pages_{};
    bool stored_ = false;
};

// Shows the notebook modally over `owner`; returns when the user has closed it.
void ShowConfigNotebook(QWidget *owner);
