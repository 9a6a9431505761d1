#pragma once

// The help library TARVEL.HLP: help panels by number, each with a title and a text, in a
// plain UTF-8 file of our own format (described at the top of resources/help/TARVEL.HLP).
// The library is compiled into the program as a resource; a copy beside the program, where
// installed, is read instead so that it can be edited.
//
// Reading is forgiving: a line the format does not allow is reported and left out, and the
// rest of the library stays usable. Only a file that cannot be read, is not UTF-8 text or
// holds no panel at all makes the whole library unusable. Qt Core only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

inline constexpr char kHelpLibraryName[] = "TARVEL.HLP";
inline constexpr char kHelpLibraryResource[] = ":/help/TARVEL.HLP";

enum class HelpBlockKind { Paragraph, Item, Heading };

// One piece of a panel's text: a paragraph, a list item or a heading, as one line of text.
struct HelpBlock {
    HelpBlockKind kind = HelpBlockKind::Paragraph;
    QString text;

    bool operator==(const HelpBlock &) const = default;
};

struct HelpPanel {
    int number = 0;
    QString title;
    std::vector<HelpBlock> blocks;
    std::vector<int> seeAlso; // panels linked under "See also", all in the library

    // The text alone: blocks separated by blank lines, list items starting with "- ".
    QString text() const;
};

class HelpLibrary {
public:
    // An unusable library: no panels, and error() says why.
    HelpLibrary() = default;

    static HelpLibrary parse(const QByteArray &bytes);
    static HelpLibrary load(const QString &path);

    bool isUsable() const { return error_.isEmpty(); }
    // Why the library cannot be used, in a few words; empty when it can.
    const QString &error() const { return error_; }
    // Lines left out while reading, each as "line N: what was wrong".
    const QStringList &warnings() const { return warnings_; }

    // The panels in the order of the file.
    const std::vector<HelpPanel> &panels() const { return panels_; }
    const HelpPanel *panel(int number) const;

    // The panel as simple rich text: its title as a heading, its blocks, and its links to
    // other panels as "panel:N" anchors. Every text is escaped; nothing in it is markup.
    QString html(const HelpPanel &panel) const;

private:
    class Reader;

    QString error_ = QStringLiteral("it was not read");
    QStringList warnings_;
    std::vector<HelpPanel> panels_;
    std::map<int, std::size_t> index_; // panel number -> position in panels_
};

// TARVEL.HLP beside the program when there is one, else the copy compiled into it.
QString DefaultHelpLibraryPath();
