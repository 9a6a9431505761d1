/*
 * Routes every beep, message box, question and help request through a handler kept in this file's
 * statics; while a handler is empty the built-in Qt dialog runs instead, or for help nothing
 * happens. Each Set function swaps its handler in with std::exchange and returns the old one, so a
 * caller can put it back. F1 finds its help panel by walking outward from the focused widget,
 * reading a dynamic property that SetHelpPanel stores.
 */
#include "platform/UiSeams.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVariant>

#include <utility>

namespace {

BeepHandler beepHandler;
HelpPanelHandler helpPanelHandler;
MessageBoxHandler messageBoxHandler;
QuestionBoxHandler questionBoxHandler;
// A QPointer, so MainWindowWidget reads null once the main window has been destroyed, even without
// a SetMainWindowWidget(nullptr).
QPointer<QWidget> mainWindowWidget;

constexpr const char *kHelpPanelProperty = "tarvelHelpPanel";

int helpPanelAround(QWidget *focus, QWidget *window, int fallback) {
    // Stops at the first widget outside `window`, so focus in another window, or no focus at all,
    // gives the fallback. For example, a line edit inside an article window marked 7 gives 7 even
    // when `window` itself was given 3.
    for (QWidget *w = focus; w && (w == window || window->isAncestorOf(w)); w = w->parentWidget()) {
        const QVariant panel = w->property(kHelpPanelProperty);
        if (panel.isValid())
            return panel.toInt();
    }
    return fallback;
}

void showMessageBox(QWidget *owner, const QString &text, QMessageBox::Icon icon) {
    QMessageBox box(icon, QStringLiteral("Tarvel"), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QMessageBox::StandardButton askMessageBox(QWidget *owner, const QString &text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon) {
    QMessageBox box(icon, QStringLiteral("Tarvel"), text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    // Escape and the window's close button must never be taken for Yes.
    box.setEscapeButton(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                              : QMessageBox::No);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton askNamedQuestion(QWidget *owner, const QString &text,
                                             const std::vector<NamedButton> &buttons,
                                             QMessageBox::StandardButton safe,
                                             QMessageBox::Icon icon) {
    QMessageBox box(icon, QStringLiteral("Tarvel"), text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    // addButton places the buttons in the vector's order.
    for (const NamedButton &named : buttons)
        box.addButton(named.button)->setText(named.text);
    box.setDefaultButton(safe);
    box.setEscapeButton(box.button(safe));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QString WindowTitleText(const QString &text) {
    QString title = text;
    // For example "a[*]b" becomes "a[*][*]b", which the title bar shows as "a[*]b".
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString ShownWindowTitle(const QString &title) {
    QString shown = title;
    return shown.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
}

QWidget *MainWindowWidget() {
    return mainWindowWidget.data();
}

void SetMainWindowWidget(QWidget *window) {
    mainWindowWidget = window;
}

void AddHelpKey(QWidget *window, int panel) {
    auto *key = new QShortcut(QKeySequence::HelpContents, window);
    key->setContext(Qt::WindowShortcut);
    // The lambda runs with `window` as its context object, so the connection goes when the window
    // does; the focus widget is read at the moment F1 is pressed, not when the key is added.
    QObject::connect(key, &QShortcut::activated, window, [window, panel] {
        ShowHelpPanel(helpPanelAround(QApplication::focusWidget(), window, panel));
    });
}

void SetHelpPanel(QWidget *widget, int panel) {
    widget->setProperty(kHelpPanelProperty, panel);
}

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

QMessageBox::StandardButton AskMessageBox(QWidget *owner, const QString &text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon) {
    if (questionBoxHandler)
        return questionBoxHandler(owner, text, buttons, icon);
    return askMessageBox(owner, text, buttons, icon);
}

QMessageBox::StandardButton AskMessageBox(QWidget *owner, const QString &text,
                                          const std::vector<NamedButton> &buttons,
                                          QMessageBox::StandardButton safe,
                                          QMessageBox::Icon icon) {
    if (questionBoxHandler) {
        // A recording handler gets only the set of standard buttons; the names, their order and
        // the safe button never reach it.
        QMessageBox::StandardButtons standard;
        for (const NamedButton &named : buttons)
            standard |= named.button;
        return questionBoxHandler(owner, text, standard, icon);
    }
    return askNamedQuestion(owner, text, buttons, safe, icon);
}

// Qt's own desktop services start the same program, but only on platforms with a desktop,
// and from a command line they split again; started here, the URL is one argument as it is.
bool OpenInDesktop(const QUrl &url) {
    if (!url.isValid())
        return false;
    QProcess process;
    process.setProgram(QStringLiteral("xdg-open"));
    // toEncoded percent-encodes the URL, so the Latin-1 conversion only sees ASCII.
    process.setArguments({QString::fromLatin1(url.toEncoded())});
    // Stdin comes from the null device, so the started program cannot read the program's own
    // input.
    process.setStandardInputFile(QProcess::nullDevice());
    // The detached process keeps running after `process` goes out of scope.
    return process.startDetached();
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

QuestionBoxHandler SetQuestionBoxHandler(QuestionBoxHandler handler) {
    return std::exchange(questionBoxHandler, std::move(handler));
}
