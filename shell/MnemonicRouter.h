#pragma once

// Alt with a letter opens the menu-bar entry that has that letter as its mnemonic. The main
// window's menu bar and the menu bars of the windows in its work area all sit in one
// top-level window, so Qt would find the letter ambiguous and serve the entries that share it
// in turn: Alt+F would open the main window's "File" once and start a menu window's "Refresh"
// the next time. Instead the window the user works in takes its own letters first; the main
// window's menu keeps the letters that window's bar does not use, and all of them while no
// window of the work area is active; no letter reaches the bar of a window the user does not
// work in.
//
// An entry without a submenu reached this way is only highlighted: Enter carries it out, and
// any other key or a click lets it go. Alt+F opens a File menu nearly everywhere, and the key
// alone must never refresh a menu, which throws its cached subtree away.
//
// F10 opens the main window's first menu from any window of the work area.

#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QMdiArea;
class QMenuBar;
class QWidget;

class MnemonicRouter : public QObject {
public:
    // Watches the keys of the window around `workArea` for as long as the router lives.
    MnemonicRouter(QMdiArea *workArea, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Route {
        QMenuBar *bar = nullptr;
        QAction *entry = nullptr; // none: the key goes nowhere
    };
    QMenuBar *activeBar(QWidget *focus) const;
    bool route(QObject *watched, const QKeyEvent &key, Route *to) const;
    bool firstEntry(QMenuBar *mainBar, Route *to) const;
    bool keyPressed(QObject *watched, QKeyEvent &key);
    void open(QMenuBar *bar, QAction *entry);
    void letGo();

    QPointer<QMdiArea> workArea_;
    QPointer<QMenuBar> highlightedBar_;
    QPointer<QAction> highlighted_;
};
