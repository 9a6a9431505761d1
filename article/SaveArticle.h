#pragma once

// Keeping a document: Save copies an article's cache file to a file the user picks, Append
// adds it to the end of a file that exists. Both copy the bytes the server sent, never the
// text of the view, so whatever the user typed into the window is not kept. Both propose the
// directory used last, which the profile remembers under SaveDir. Window thread only.

#include <string>

constexpr const char *kAppendToItself = "A document cannot be appended to its own file";

class QWidget;

// The name the file dialogs propose: the remembered directory, "*", a "." when the text
// file type has none, and the type; "/home/u/docs/*.TXT" with the defaults.
std::string ProposedSaveName(const std::string &saveDir, const std::string &fileText);

// What a confirmed dialog leaves in SaveDir: the chosen name up to and including its last
// "/" after the first character, or the whole name when it has none there.
std::string DirectoryToRemember(const std::string &chosen);

// Copies source over destination. The copy is written beside the destination and renamed
// over it only once it is whole, so a failed save never destroys or half-writes a file that
// was there. A failure shows "Save Failed with error %d" with the errno of the failed step.
void SaveArticle(const std::string &destination, const std::string &source, QWidget *owner);

// Appends all of source to destination, which must exist. A failure takes back whatever
// part was appended and shows "Append Failed with error %d" with the errno. A destination
// that is the source itself, however its name is spelled, is refused with kAppendToItself.
// (Saving onto the source is harmless: the copy is whole before it replaces anything.)
void AppendArticle(const std::string &destination, const std::string &source, QWidget *owner);

// The article window's Save and Append commands: the file dialog, the question whether to
// append to an existing file, the copy, and the directory to propose next time.
void SaveCommand(QWidget *window, const std::string &articleFile);
void AppendCommand(QWidget *window, const std::string &articleFile);
