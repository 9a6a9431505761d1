#pragma once

// The name under which a fetched binary is saved: proposed from the name the server serves
// it under, or else from the item's display text and the extension of its kind, then
// confirmed by the user in the "Save As" file dialog. The
// dialog runs on the window thread, owned by the menu window; a job asks for it with
// UM_SAVEAS (platform/Messages.h) and waits for the answer.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

class QWidget;

// What a job hands the menu window with UM_SAVEAS. The window fills `chosen`: the full name
// the user confirmed, as a path for the file system, or empty when the user did not.
struct SaveAsRequest {
    std::string display;   // the item's display text, as the server sent it
    std::string selector;  // the item's selector, as the server sent it
    std::string extension; // the job's copy of the window's file extension
    std::string chosen;
};

// The selector's last path segment, as served (percent-escapes stay as they are), when it is
// a plain file name with an extension, such as "bin50m.bin" from "/files/bin50m.bin"; else
// "". A segment longer than kServedNameLimit bytes, not valid UTF-8, starting with "." (a
// hidden file, "." or "..") or holding a control or invisible formatting character is not a
// plain file name.
inline constexpr std::size_t kServedNameLimit = 255;
QString ServedFileName(std::string_view selector);

// The proposed name: `saveDir`, then the served file name when there is one. Else the
// display text's first eight characters cut at a ".", then a "." when `extension` holds
// none, then `extension`; in that base name "/" and control characters become "_". Neither
// the selector nor the display text can propose a name in another directory.
QString ProposedBinaryName(const QString &saveDir, std::string_view selector,
                           std::string_view display, std::string_view extension);

// The directory the dialog opens in: the profile's SaveDir; when that is empty, the
// desktop's download directory, or the home directory when there is no such directory.
// Never the current directory, which holds the profile and the cache. SaveDir is taken as
// stored (it ends with "/"); the others are given a "/".
QString SaveAsDirectory();

// Runs the dialog with `owner` as owner, proposing the name made in SaveAsDirectory() and
// returns the confirmed name, or "" when the user did not confirm. `owner` may be
// destroyed while the dialog is up: the dialog then goes too and "" comes back, and the
// caller must not use `owner` any more. Window thread only.
std::string AskBinaryFileName(QWidget *owner, std::string_view selector, std::string_view display,
                              std::string_view extension);

// The handler of UM_SAVEAS: fills request.chosen. Same caveat about `owner`.
void AnswerSaveAs(QWidget *owner, SaveAsRequest &request);
