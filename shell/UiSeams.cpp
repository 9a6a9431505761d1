/*
 * Sends beeps, help panels and message boxes through replaceable handlers; each Set function
 * installs a new handler and returns the one it replaced, so a caller can put it back later. With
 * no handler installed, Beep falls back to the application's own beep, ShowMessageBox shows a
 * modal box, and ShowHelpPanel does nothing.
 */
#include "shell/UiSeams.h"

#include <QApplication>

#include <utility>

namespace {

BeepHandler beepHandler;
HelpPanelHandler helpPanelHandler;
MessageBoxHandler messageBoxHandler;

void showMessageBox(QWidget *owner, const QString &text, QMessageBox::Icon icon) {
    QMessageBox box(icon, QStringLiteral("Tarvel"), text, QMessageBox::Ok, owner);
    // Plain text, so markup-like characters in the text appear as they are instead of being
    // rendered.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void Beep(int hz, int ms) {
    if (beepHandler)
        beepHandler(hz, ms);
    else
        QApplication::beep(); // the platform has no tone of a given pitch and length
}

void ShowHelpPanel(int panel) {
    if (helpPanelHandler)
        helpPanelHandler(panel);
}

void ShowMessageBox(QWidget *owner, const QString &text, QMessageBox::Icon icon) {
    if (messageBoxHandler)
        messageBoxHandler(owner, text, icon);
    else
        showMessageBox(owner, text, icon);
}

BeepHandler SetBeepHandler(BeepHandler handler) {
    return std::exchange(beepHandler, std::move(handler));
}

HelpPanelHandler SetHelpPanelHandler(HelpPanelHandler handler) {
    return std::exchange(helpPanelHandler, std::move(handler));
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(messageBoxHandler, std::move(handler));
}
