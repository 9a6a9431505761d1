#pragma once

// The name under which a fetched binary is saved: proposed from the item's display text and
// the extension of its kind, then confirmed by the user in the "Save As" file dialog. The
// dialog runs on the window thread, owned by the menu window; a job asks for it with
// UM_SAVEAS (platform/Messages.h) and waits for the answer.

#include <QString>

#include <string>
#include <string_view>

class QWidget;

// What a job hands the menu window with UM_SAVEAS. The window fills `chosen`: the full name
// the user confirmed, as a path for the file system, or empty when the user did not.
struct SaveAsRequest {
    std::string display;   // the item's display text, as the server sent it
    std::string extension; // the job's copy of the window's file extension
    std::string chosen;
};

// The proposed name: `saveDir`, then the display text's first eight characters cut at a
// ".", then a "." when `extension` holds none, then `extension`. In the base name "/" and
// control characters become "_", so a display text cannot propose a name in another
// directory.
QString ProposedBinaryName(const QString &saveDir, std::string_view display,
                           std::string_view extension);

// Runs the dialog with `owner` as owner, proposing the name made from the profile's SaveDir
// and returns the confirmed name, or "" when the user did not confirm. `owner` may be
// destroyed while the dialog is up: the dialog then goes too and "" comes back, and the
// caller must not use `owner` any more. Window thread only.
std::string AskBinaryFileName(QWidget *owner, std::string_view display, std::string_view extension);

// The handler of UM_SAVEAS: fills request.chosen. Same caveat about `owner`.
void AnswerSaveAs(QWidget *owner, SaveAsRequest &request);
