#pragma once

// Printing a document: its lines, one below the other, in a fixed-pitch Courier, on the
// printable area of the chosen queue's paper. No wrapping, no tab expansion, no headers;
// what is longer than the paper is wide runs off its edge. Window thread only.

#include "article/PrintSettings.h"

#include <string>
#include <string_view>
#include <vector>

class QWidget;

// The page layout, in twips (1/1440 inch): the Courier's character box, and the distance
// from one baseline to the next, which is also where the first baseline lies below the top.
constexpr int kPrintCharacterBox = 213;
constexpr int kPrintLineHeight = kPrintCharacterBox + 40;

// Documents of more pages than this show their progress and can be cancelled.
constexpr int kQuietPrintPages = 3;

// Lines on a page whose printable area is `height` twips high: one less than fit whole,
// and at least one, so that even a tiny label still makes progress.
int LinesPerPage(int height);

// The document's lines as printed: each cut at its first line feed and then at its first
// carriage return. A last line without a line feed counts; an empty file has no lines.
std::vector<std::string> PrintedLines(std::string_view bytes);

// Prints `fileName` on the queue chosen in `settings`, with the file name as the job's
// name. A file that cannot be read shows "Print Failed with error %d" with its errno and
// prints nothing; a long document shows its progress in a dialog of `owner`, whose Cancel
// withdraws the job before anything of it reaches the spooler.
void PrintFile(const PrintSettings &settings, const std::string &fileName, QWidget *owner);
