#pragma once

// The "Select Tarvel Server" dialog: the user picks the current server from the server list,
// adds new names to it and removes servers together with their cache directories.
//
// The list is a working copy. Add changes only the copy; OK stores the chosen name as the
// current server and saves the copy to the server file; Cancel drops it. Remove of a server
// that is in the file is the one change that cannot wait for OK: it deletes the server's
// cache and renumbers the caches above it, so it rewrites the file at once to match, and
// file and cache agree however the dialog ends.

#include "gopher/ServerList.h"

#include <QByteArray>
#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMdiArea;
class QPushButton;

constexpr int kServerDialogHelpPanel = 104;

// 1 while Remove deletes and renumbers cache directories; the wait pointer shows meanwhile.
extern int serverDialogBusy;

class ServerDialog : public QDialog {
public:
    // Remove is refused while `workArea` holds any window: those windows read and write the
    // cache directories that Remove renumbers.
    explicit ServerDialog(QWidget *parent = nullptr, QMdiArea *workArea = nullptr);

    // The controls, for the program's own tests.
    QLineEdit *nameField() const { return name_; }
    QListWidget *serverList() const { return list_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *removeButton() const { return remove_; }
    QPushButton *helpButton() const { return help_; }
    // Why the last Add took nothing; empty after an Add that took the name.
    QLabel *addNote() const { return addNote_; }
    // Well-known public servers, shown while the server list is empty; null otherwise.
    QListWidget *publicServers() const { return public_; }

private:
    void buildControls();
    void loadServers();
    void offerPublicServers(class QVBoxLayout *layout);
    void selectStoredServer();
    void followTypedName(const QString &text);
    void addTypedName();
    void removeSelectedServer();
    void acceptServer();
    QListWidgetItem *selectedServer() const;
    QByteArray chosenName() const;
    std::vector<ServerEntry> workingList() const;

    QLineEdit *name_ = nullptr;
    QListWidget *list_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *remove_ = nullptr;
    QPushButton *help_ = nullptr;
    QLabel *addNote_ = nullptr;
    QListWidget *public_ = nullptr;
    // The server file as it stands on disk; the first entries_.size() rows of the list show
    // these entries in this order, rows after them are names added since the dialog opened.
    std::vector<ServerEntry> entries_;
    QMdiArea *workArea_ = nullptr;
};

// Shows the dialog modally; 1 after OK, 0 after Cancel.
int ShowServerDialog(QWidget *parent = nullptr, QMdiArea *workArea = nullptr);
