#include "shell/MnemonicRouter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

namespace {

bool isAltLetter(const QKeyEvent &key) {
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier && key.key() < 0x80 &&
           QChar(key.key()).isLetterOrNumber();
}

// F10 alone: the key that takes the keyboard into the program's menu bar. With Shift it is the
// context request, which is not the router's.
bool isMenuBarKey(const QKeyEvent &key) {
    return key.key() == Qt::Key_F10 && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isEnter(const QKeyEvent &key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Keys that only change the next key, and so do not count as the user moving on.
bool isModifierOnly(const QKeyEvent &key) {
    switch (key.key()) {
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

QMdiSubWindow *enclosingSubWindow(QWidget *widget) {
    for (; widget; widget = widget->parentWidget())
        if (auto *frame = qobject_cast<QMdiSubWindow *>(widget))
            return frame;
    return nullptr;
}

} // namespace

MnemonicRouter::MnemonicRouter(QMdiArea *workArea, QObject *parent)
    : QObject(parent)
    , workArea_(workArea) {
    // Key events reach the focused control first; only the application sees them all.
    qApp->installEventFilter(this);
}

// The menu bar of the work-area window the user works in: the one that holds the focus, or
// else the active one.
QMenuBar *MnemonicRouter::activeBar(QWidget *focus) const {
    QMdiSubWindow *frame = enclosingSubWindow(focus);
    if (!frame || frame->mdiArea() != workArea_)
        frame = workArea_->activeSubWindow();
    if (!frame || !frame->widget())
        return nullptr;
    return frame->widget()->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
}

// Whether the router takes Alt with this key, and where it goes: the entry of the active
// work-area window's bar, else the main window's. While a work-area window is active, a
// letter that neither bar has goes nowhere, as Qt would give it to the bar of some other
// window that the user does not work in. Nothing is taken while an open menu has the keys,
// nor for other top-level windows, whose letters Qt does not confuse with these.
bool MnemonicRouter::route(QObject *watched, const QKeyEvent &key, Route *to) const {
    auto *focus = qobject_cast<QWidget *>(watched);
    if (!(isAltLetter(key) || isMenuBarKey(key)) || !workArea_ || !focus ||
        QApplication::activePopupWidget() || focus->window() != workArea_->window())
        return false;
    auto *mainBar =
        workArea_->window()->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (isMenuBarKey(key))
        return firstEntry(mainBar, to);
    QMenuBar *active = activeBar(focus);
    if (!active)
        return false;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    for (QMenuBar *bar : {active, mainBar}) {
        if (!bar)
            continue;
        for (QAction *entry : bar->actions()) {
            if (entry->isVisible() && entry->isEnabled() &&
                QKeySequence::mnemonic(entry->text()) == pressed) {
                *to = {bar, entry};
                return true;
            }
        }
    }
    *to = {};
    return true;
}

// F10 opens the main window's first menu, whichever window of the work area the user works
// in: the windows' own bars have no File menu, and so no way to a new connection, the
// configuration or Exit. From there the arrow keys walk the main window's bar.
bool MnemonicRouter::firstEntry(QMenuBar *mainBar, Route *to) const {
    if (!mainBar)
        return false;
    for (QAction *entry : mainBar->actions()) {
        if (entry->isVisible() && entry->isEnabled() && !entry->isSeparator()) {
            *to = {mainBar, entry};
            return true;
        }
    }
    return false;
}

bool MnemonicRouter::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Taken here, the key goes on as a plain key press instead of to the shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        Route to;
        if (route(watched, *key, &to) || (highlighted_ && isEnter(*key))) {
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        return keyPressed(watched, *static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
        letGo();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool MnemonicRouter::keyPressed(QObject *watched, QKeyEvent &key) {
    Route to;
    if (route(watched, key, &to)) {
        if (to.entry)
            open(to.bar, to.entry);
        else
            letGo();
        return true;
    }
    if (!highlighted_ || isModifierOnly(key))
        return false;
    QPointer<QAction> entry = highlighted_;
    letGo();
    if (isEnter(key)) {
        if (entry)
            entry->trigger();
        return true;
    }
    return key.key() == Qt::Key_Escape;
}

void MnemonicRouter::open(QMenuBar *bar, QAction *entry) {
    letGo();
    bar->setActiveAction(entry);
    if (!entry->menu()) {
        highlighted_ = entry;
        highlightedBar_ = bar;
    }
}

void MnemonicRouter::letGo() {
    if (highlightedBar_ && highlightedBar_->activeAction() == highlighted_)
        highlightedBar_->setActiveAction(nullptr);
    highlighted_ = nullptr;
    highlightedBar_ = nullptr;
}
