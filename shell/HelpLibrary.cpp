/*
 * Reads a UTF-8 help library into numbered panels and renders a panel as HTML or plain text. parse
 * decodes the bytes and hands the text to a Reader, which fills panels_, index_ (panel number to
 * position in panels_) and warnings_ line by line. It then resolves :see links once every panel is
 * known. panel() looks a number up through index_.
 */
#include "shell/HelpLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Only space and tab end a directive's name.
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString escaped(const QString &text) {
    return text.toHtmlEscaped();
}

} // namespace

// Consecutive list items are joined by one newline and any other pair of blocks by a blank line,
// and items get a "- " prefix: paragraph "p", item "a", item "b" gives "p\n\n- a\n- b".
QString HelpPanel::text() const {
    QString text;
    const HelpBlock *previous = nullptr;
    for (const HelpBlock &block : blocks) {
        if (previous) {
            const bool sameList =
                previous->kind == HelpBlockKind::Item && block.kind == HelpBlockKind::Item;
            text += sameList ? QStringLiteral("\n") : QStringLiteral("\n\n");
        }
        if (block.kind == HelpBlockKind::Item)
            text += QStringLiteral("- ");
        text += block.text;
        previous = &block;
    }
    return text;
}

// Reads the library line by line. Text goes to the panel being read; after a panel line that
// was refused, its text goes nowhere, so that it cannot end up under another panel's title.
class HelpLibrary::Reader {
public:
    explicit Reader(HelpLibrary &library)
        : library_(library) {}

    void read(const QString &text) {
        int number = 0;
        // Empty tokens are kept, so number counts blank lines too, and trimmed() also drops a
        // trailing carriage return.
        for (QStringView line : QStringView(text).tokenize(QLatin1Char('\n'))) {
            ++number;
            readLine(number, line.trimmed());
        }
        checkLinks();
    }

private:
    // Nowhere follows a refused :panel line, so its text is dropped until the next accepted panel.
    enum class Target { BeforeFirstPanel, Panel, Nowhere };

    struct Link {
        std::size_t panel;
        int line;
        int number;
    };

    // A blank line ends the open paragraph, but a '#' line does not, so a paragraph runs on across
    // it. A leading backslash is stripped and the rest kept as plain text, so a line can begin
    // with ':', '#' or "- ".
    void readLine(int line, QStringView text) {
        if (text.isEmpty()) {
            blockOpen_ = false;
            return;
        }
        if (text.startsWith(QLatin1Char('#')))
            return;
        if (text.startsWith(QLatin1Char(':'))) {
            blockOpen_ = false;
            readDirective(line, text.mid(1));
            return;
        }
        if (text.startsWith(QLatin1Char('\\')))
            addText(line, text.mid(1).toString(), false);
        else if (text.startsWith(QLatin1String("- ")))
            addText(line, text.mid(2).trimmed().toString(), true);
        else
            addText(line, text.toString(), false);
    }

    void readDirective(int line, QStringView directive) {
        qsizetype end = 0;
        while (end < directive.size() && !isBlank(directive[end]))
            ++end;
        const QStringView name = directive.left(end);
        const QStringView rest = directive.mid(end).trimmed();
        if (name == QLatin1String("panel"))
            startPanel(line, rest);
        else if (name == QLatin1String("heading"))
            addHeading(line, rest);
        else if (name == QLatin1String("see"))
            addLinks(line, rest);
        else
            warn(line, QStringLiteral("\":%1\" is not a directive of the help library")
                           .arg(name.toString()));
    }

    void startPanel(int line, QStringView rest) {
        // For ":panel 12 Printing" this captures 12 and "Printing"; a number with no title, or
        // digits too large for toInt, leaves numeric false.
        static const QRegularExpression form(QStringLiteral("^([0-9]+)[ \\t]+(.+)$"));
        const QRegularExpressionMatch match = form.match(rest);
        bool numeric = false;
        const int number = match.hasMatch() ? match.captured(1).toInt(&numeric) : 0;
        // This is set before any check, so every refusal drops the text that follows it.
        target_ = Target::Nowhere;
        if (!numeric) {
            warn(line, QStringLiteral("a panel needs a number and a title; it is left out"));
            return;
        }
        // The first panel with a number is kept; a later one and its text are dropped.
        if (library_.index_.contains(number)) {
            warn(line,
                 QStringLiteral("panel %1 is there already; this one is left out").arg(number));
            return;
        }
        library_.index_[number] = library_.panels_.size();
        library_.panels_.push_back(HelpPanel{number, match.captured(2), {}, {}});
        target_ = Target::Panel;
    }

    void addHeading(int line, QStringView rest) {
        // An empty heading is reported even where no panel is open.
        if (rest.isEmpty())
            warn(line, QStringLiteral("a heading needs a text"));
        else if (accepts(line))
            library_.panels_.back().blocks.push_back({HelpBlockKind::Heading, rest.toString()});
    }

    void addLinks(int line, QStringView rest) {
        if (!accepts(line))
            return;
        // Tabs become spaces so that either one separates numbers: ":see 3 x -1" links to 3 and
        // warns about x and -1.
        const QStringList words = rest.toString()
                                      .replace(QLatin1Char('\t'), QLatin1Char(' '))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            warn(line, QStringLiteral("\":see\" needs panel numbers"));
        for (const QString &word : words) {
            bool numeric = false;
            const int number = word.toInt(&numeric);
            if (numeric && number >= 0)
                links_.push_back({library_.panels_.size() - 1, line, number});
            else
                warn(line, QStringLiteral("\"%1\" is not a panel number").arg(word));
        }
    }

    void addText(int line, const QString &text, bool item) {
        if (!accepts(line))
            return;
        std::vector<HelpBlock> &blocks = library_.panels_.back().blocks;
        // An item always starts a block, and a plain line joins the open block with a space, so "-
        // one" followed by "two" gives the single item "one two".
        if (item || !blockOpen_) {
            blocks.push_back({item ? HelpBlockKind::Item : HelpBlockKind::Paragraph, text});
            blockOpen_ = true;
        } else {
            blocks.back().text += QLatin1Char(' ') + text;
        }
    }

    // Whether the line has a panel to go to; text before the first panel is reported once.
    bool accepts(int line) {
        // Only the Panel state accepts a line; text after a refused panel line is dropped without
        // a further warning.
        if (target_ == Target::BeforeFirstPanel && !warnedBeforeFirstPanel_) {
            warn(line, QStringLiteral("text before the first panel is left out"));
            warnedBeforeFirstPanel_ = true;
        }
        return target_ == Target::Panel;
    }

    // Links are checked at the end, so that a panel may link to one further down the file.
    void checkLinks() {
        // Links stay in file order and duplicates are not merged; an unresolved one is reported
        // against its :see line.
        for (const Link &link : links_) {
            if (library_.index_.contains(link.number))
                library_.panels_[link.panel].seeAlso.push_back(link.number);
            else
                warn(link.line, QStringLiteral("there is no panel %1 to link to").arg(link.number));
        }
    }

    void warn(int line, const QString &what) {
        library_.warnings_ << QStringLiteral("line %1: %2").arg(line).arg(what);
    }

    HelpLibrary &library_;
    Target target_ = Target::BeforeFirstPanel;
    // Whether the next plain line continues the last block instead of starting a new one.
    bool blockOpen_ = false;
    bool warnedBeforeFirstPanel_ = false;
    std::vector<Link> links_;
};

HelpLibrary HelpLibrary::parse(const QByteArray &bytes) {
    HelpLibrary library;
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(bytes);
    // Undecodable bytes, or any NUL character, reject the whole input before any line is read.
    if (decoder.hasError() || text.contains(QChar(0))) {
        library.error_ = QStringLiteral("it is not UTF-8 text");
        return library;
    }
    Reader(library).read(text);
    // Warnings alone leave error_ empty; only a library with no panels at all counts as failed.
    library.error_ =
        library.panels_.empty() ? QStringLiteral("it holds no help panels") : QString();
    return library;
}

HelpLibrary HelpLibrary::load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        HelpLibrary library;
        library.error_ = QStringLiteral("it could not be opened: %1").arg(file.errorString());
        return library;
    }
    return parse(file.readAll());
}

const HelpPanel *HelpLibrary::panel(int number) const {
    const auto found = index_.find(number);
    // The pointer is into panels_, and it is null for an unknown number.
    return found == index_.end() ? nullptr : &panels_[found->second];
}

QString HelpLibrary::html(const HelpPanel &panel) const {
    QString html = QStringLiteral("<h2>%1</h2>\n").arg(escaped(panel.title));
    bool inList = false;
    for (const HelpBlock &block : panel.blocks) {
        const bool item = block.kind == HelpBlockKind::Item;
        // A <ul> opens when items begin and closes when another kind follows, so paragraph, item,
        // item, heading gives <p>, <ul><li><li></ul>, <h3>. All text is HTML-escaped.
        if (item != inList)
            html += item ? QStringLiteral("<ul>\n") : QStringLiteral("</ul>\n");
        inList = item;
        const char *tag = item ? "li" : block.kind == HelpBlockKind::Heading ? "h3" : "p";
        html += QStringLiteral("<%1>%2</%1>\n").arg(QLatin1String(tag), escaped(block.text));
    }
    if (inList)
        html += QStringLiteral("</ul>\n");
    if (panel.seeAlso.empty())
        return html;
    html += QStringLiteral("<h3>See also</h3>\n<ul>\n");
    // A target that panel() cannot find adds no entry; each other one becomes a "panel:N" link
    // showing the target's title.
    for (int number : panel.seeAlso)
        if (const HelpPanel *target = this->panel(number))
            html += QStringLiteral("<li><a href=\"panel:%1\">%2</a></li>\n")
                        .arg(number)
                        .arg(escaped(target->title));
    return html + QStringLiteral("</ul>\n");
}

QString DefaultHelpLibraryPath() {
    // applicationDirPath needs an application object, so without one only the resource path is
    // returned; a file beside the executable is preferred over it.
    if (QCoreApplication::instance()) {
        const QString beside =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + kHelpLibraryName;
        if (QFileInfo(beside).isFile())
            return beside;
    }
    return QString::fromLatin1(kHelpLibraryResource);
}
