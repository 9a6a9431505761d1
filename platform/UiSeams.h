#pragma once

// The few ways the program reaches the user outside its own windows: beeps, message boxes
// and help panels. Each goes through one function here whose work can be replaced: the help
// window installs itself when it exists, and tests record what would have been shown.
// Window thread only.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <vector>

class QUrl;
class QWidget;

// The main window: owner of the message boxes that belong to no window of their own, set by
// the main window while it exists; null otherwise.
QWidget *MainWindowWidget();
void SetMainWindowWidget(QWidget *window);

// A command that does not apply: Beep(100, 100).
void Beep(int hz, int ms);

// Shows help panel `panel`; does nothing until a help window has installed itself.
void ShowHelpPanel(int panel);

// F1 anywhere in `window` (a top-level window or dialog) shows a help panel: the one of the
// innermost widget around the focus that names one with SetHelpPanel, else `panel`.
void AddHelpKey(QWidget *window, int panel);
// The help panel of a part of a window, such as a menu or article window in the work area.
void SetHelpPanel(QWidget *widget, int panel);

// A window title that shows every character of `text`, which may come from a server: a
// title takes a lone "[*]" for the place of its "modified" mark and drops it, and "[*][*]"
// for one "[*]", so each "[*]" is doubled. Titles do not take markup or mnemonics.
QString WindowTitleText(const QString &text);
// What the title bar shows for `title`, such as a title set from WindowTitleText: the text it
// was made from. For the Window menu, which lists the titles.
QString ShownWindowTitle(const QString &title);

// A message box titled "Tarvel" with one OK button, modal to owner (or to the whole
// program when owner is null). The text is shown as plain text.
void ShowMessageBox(QWidget *owner, const QString &text,
                    QMessageBox::Icon icon = QMessageBox::Information);

// A question titled "Tarvel" with the given buttons, modal to owner; returns the button the
// user chose. Closing the box counts as its Cancel or No button, whichever it offers.
QMessageBox::StandardButton AskMessageBox(QWidget *owner, const QString &text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon = QMessageBox::Question);

// A button of a question named for what it does, standing for a standard button.
struct NamedButton {
    QMessageBox::StandardButton button;
    QString text;
};

// The same question with its buttons named for what they do, in the order given. `safe` is
// the default button and what Escape and the close box give, so a reflexive Enter loses
// nothing. A recording handler sees the standard buttons the named ones stand for.
QMessageBox::StandardButton AskMessageBox(QWidget *owner, const QString &text,
                                          const std::vector<NamedButton> &buttons,
                                          QMessageBox::StandardButton safe,
                                          QMessageBox::Icon icon = QMessageBox::Question);

// Hands `url` to the desktop, which opens it in the person's web browser or mail program:
// xdg-open is started with the URL, fully percent-encoded, as its one argument, never
// through a shell. False when it could not be started.
bool OpenInDesktop(const QUrl &url);

using BeepHandler = std::function<void(int hz, int ms)>;
using HelpPanelHandler = std::function<void(int panel)>;
using MessageBoxHandler =
    std::function<void(QWidget *owner, const QString &text, QMessageBox::Icon icon)>;
using QuestionBoxHandler = std::function<QMessageBox::StandardButton(
    QWidget *owner, const QString &text, QMessageBox::StandardButtons buttons,
    QMessageBox::Icon icon)>;

// Each returns the handler it replaces; an empty handler brings back the built-in work.
BeepHandler SetBeepHandler(BeepHandler handler);
HelpPanelHandler SetHelpPanelHandler(HelpPanelHandler handler);
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
QuestionBoxHandler SetQuestionBoxHandler(QuestionBoxHandler handler);
