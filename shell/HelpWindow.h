#pragma once

// The help window and the one help instance of the program. Every help request names a
// panel of the help library by number; the instance shows it in one window without a
// parent, which is created once and then re-used, and offers the help index, a list of
// all panels by title. The window has Index, Back and Close buttons, and "See also" links
// between panels.
//
// The window stays usable while a modal dialog runs (the dialogs have Help buttons), and
// it never keeps the program alive once the main window is gone. A library that cannot be
// read leaves the program running: help then says so instead of showing a panel.
// Window thread only.

#include "shell/HelpLibrary.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

inline constexpr char kHelpWindowTitle[] = "Help for Tarvel for OS/2";

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(HelpLibrary library, QWidget *parent = nullptr);

    // Shows the window in front with panel `number`; a number that is not in the library
    // shows a short note that there is no help for this topic.
    void displayPanel(int number);
    // Shows the window in front with the help index.
    void showIndex();

    const HelpLibrary &library() const { return library_; }
    // The number of the panel shown last; -1 before the first.
    int currentPanel() const { return current_; }
    bool indexShown() const;

    // The controls, for the program's own tests.
    QTextBrowser *panelView() const { return view_; }
    QListWidget *indexList() const { return index_; }
    QLineEdit *indexFilter() const { return filter_; }
    QPushButton *indexButton() const { return indexButton_; }
    QPushButton *backButton() const { return backButton_; }
    QPushButton *closeButton() const { return closeButton_; }

private:
    void buildControls();
    void fillIndex();
    void filterIndex(const QString &text);
    void showIndexEntry(QListWidgetItem *item);
    void showPanel(int number);
    void goBack();
    void present();
    void stayUsableBesideModalDialog();
    void updateButtons();
    HelpPanel notePanel(int number) const;

    HelpLibrary library_;
    int current_ = -1;
    std::vector<int> history_; // panels to go back to, the latest last

    QStackedWidget *pages_ = nullptr;
    QWidget *panelPage_ = nullptr;
    QWidget *indexPage_ = nullptr;
    QTextBrowser *view_ = nullptr;
    QLineEdit *filter_ = nullptr;
    QListWidget *index_ = nullptr;
    QLabel *indexNote_ = nullptr;
    QPushButton *indexButton_ = nullptr;
    QPushButton *backButton_ = nullptr;
    QPushButton *closeButton_ = nullptr;
};

// Creates the help instance if it does not exist yet, reading the help library, and makes
// it the handler of ShowHelpPanel (platform/UiSeams.h). Start-up calls it once; Help() does the
// same on first use. Needs the application object.
void InitHelp();

// The help instance, created on first use.
HelpWindow &Help();

// Shows help panel `panel` in the help instance.
void DisplayHelp(int panel);

// Shows the help index in the help instance.
void ShowHelpIndex();

// Destroys the help instance and takes its ShowHelpPanel handler away. Shutdown calls it;
// otherwise it happens when the application object goes.
void ShutdownHelp();
