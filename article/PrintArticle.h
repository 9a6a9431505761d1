#pragma once

// Printing a document: its lines, one below the other, in a fixed-pitch Courier, inside the
// margins of the chosen queue's paper. A line wider than the page goes on over as many
// printed lines as it needs, so that every character reaches the paper; tabs are blanks up
// to the next stop, as the view shows them. No headers. Window thread only.

#include "article/PrintSettings.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// The page layout, in twips (1/1440 inch): the Courier's character box, and the distance
// from one baseline to the next, which is also where the first baseline lies below the top.
constexpr int kPrintCharacterBox = 213;
constexpr int kPrintLineHeight = kPrintCharacterBox + 40;

// Tab stops every this many columns, as in the view.
constexpr int kPrintTabColumns = 8;

// Documents of more pages than this show their progress and can be cancelled.
constexpr int kQuietPrintPages = 3;

// The spooler takes a job title of at most this many bytes of UTF-8.
constexpr int kMaxJobTitleBytes = 255;

// Lines on a page whose printable area is `height` twips high: one less than fit whole,
// and at least one, so that even a tiny label still makes progress.
int LinesPerPage(int height);

// The document's lines as printed: each cut at its first line feed and then at its first
// carriage return. A last line without a line feed counts; an empty file has no lines.
std::vector<std::string> PrintedLines(std::string_view bytes);

// `line` with each tab replaced by the blanks up to the next stop.
QString ExpandTabs(const QString &line);

// The width of one character as printed (a grapheme: a letter with its accents, or a pair
// of surrogates), in the unit of the width it has to fit.
using CharacterAdvance = std::function<double(QStringView)>;

// The printed lines that `line` takes on a page `width` wide: a piece ends after the last
// blank that fits, following a character of that piece; without one it ends at the last
// character that fits, and it holds at least one character. Blanks right after the last
// character that fits stay at the end of its piece, where they print nothing. The pieces,
// put together, are `line`; an empty line is one empty piece.
std::vector<QString> WrappedLine(const QString &line, double width,
                                 const CharacterAdvance &advance);

// The title the spooler shows for a document shown as `text`, which comes from a server:
// control characters and line or paragraph separators become blanks, blanks around it go,
// and it is cut to kMaxJobTitleBytes bytes of UTF-8 on a whole character.
QString JobTitle(const QString &text);

// Prints `fileName` on the queue chosen in `settings`, with `title` (made a JobTitle) as the
// job's name. A file that cannot be read shows "Print Failed with error %d" with its errno
// and prints nothing; a long document shows its progress in a dialog of `owner`, whose
// Cancel withdraws the job before anything of it reaches the spooler.
void PrintFile(const PrintSettings &settings, const std::string &fileName, const QString &title,
               QWidget *owner);
