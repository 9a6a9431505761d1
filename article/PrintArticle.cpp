#include "article/PrintArticle.h"

#include "article/SpoolerCheck.h"
#include "gopher/GopherItem.h"
#include "platform/UiSeams.h"
#include "widgets/TextView.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerPoint = 20.0;

// The whole file, or nothing and the errno of the step that failed.
std::optional<std::string> ReadWhole(const std::string &fileName, int &error) {
    std::FILE *file = std::fopen(fileName.c_str(), "rb");
    if (!file) {
        error = errno;
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    error = std::ferror(file) ? EIO : 0;
    std::fclose(file);
    if (error)
        return std::nullopt;
    return bytes;
}

QFont PrintFont() {
    // Courier where the system has it, otherwise whatever fixed-pitch face stands in for it.
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(kPrintCharacterBox); // the painter counts in twips
    return font;
}

// The printable area inside the margins, in twips.
QSizeF PrintableSize(const QPrinter &printer) {
    return printer.pageLayout().paintRect(QPageLayout::Point).size() * kTwipsPerPoint;
}

// The document's lines as they go on paper: tabs expanded, and each line in the pieces
// that fit the width of the page.
std::vector<QString> PrintedRows(const std::vector<std::string> &lines, double width,
                                 const QFontMetricsF &metrics) {
    const CharacterAdvance advance = [&metrics](QStringView character) {
        return character.size() == 1 ? metrics.horizontalAdvance(character.front())
                                     : metrics.horizontalAdvance(character.toString());
    };
    std::vector<QString> rows;
    rows.reserve(lines.size());
    for (const std::string &line : lines) {
        std::vector<QString> pieces =
            WrappedLine(ExpandTabs(DecodeDocumentText(line)), width, advance);
        std::move(pieces.begin(), pieces.end(), std::back_inserter(rows));
    }
    return rows;
}

bool IsBlank(QStringView character) {
    return character.size() == 1 && character.front() == QLatin1Char(' ');
}

// Characters a job title must not carry to the spooler: they would end or break the line
// it is shown on, or are refused in a name.
bool IsTitleBreaker(QChar character) {
    switch (character.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Shows "Printing page N..." for long documents; tells whether the user cancelled.
class Progress {
public:
    Progress(QWidget *owner, int pages) {
        if (pages <= kQuietPrintPages)
            return;
        dialog_ = new QProgressDialog(QString(), QStringLiteral("Cancel"), 0, pages, owner);
        dialog_->setWindowTitle(QStringLiteral("Tarvel"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        // At once, not after the dialog's own guess of how long the work will take: the
        // pages are drawn without a pause in which it could decide.
        dialog_->show();
        shown_ = true;
    }
    // The owner may have taken the dialog with it while events were served.
    ~Progress() { delete dialog_.data(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    bool page(int number) {
        if (!shown_)
            return true;
        if (!dialog_)
            return false; // gone with its window: nobody is left to print for
        dialog_->setLabelText(QStringLiteral("Printing page %1...").arg(number));
        dialog_->setValue(number - 1);
        // The dialog serves events by itself only once it thinks itself shown long enough;
        // Cancel must count from the first page on.
        QCoreApplication::processEvents();
        return dialog_ && !dialog_->wasCanceled();
    }

private:
    bool shown_ = false;
    QPointer<QProgressDialog> dialog_;
};

// Draws the lines page by page; false when the user cancelled.
bool DrawPages(QPainter &painter, QPrinter &printer, const std::vector<QString> &lines,
               QWidget *owner) {
    const int perPage =
        LinesPerPage(static_cast<int>(std::lround(PrintableSize(printer).height())));
    const int pages = static_cast<int>((lines.size() + perPage - 1) / perPage);
    Progress progress(owner, pages);
    for (int page = 0; page < pages; ++page) {
        if (!progress.page(page + 1))
            return false;
        // A new page only when another line follows: never an empty last page.
        if (page > 0)
            printer.newPage();
        const std::size_t first = static_cast<std::size_t>(page) * perPage;
        const std::size_t end = std::min(lines.size(), first + perPage);
        int baseline = kPrintLineHeight;
        for (std::size_t i = first; i < end; ++i, baseline += kPrintLineHeight)
            painter.drawText(QPointF(0, baseline), lines[i]);
    }
    return true;
}

} // namespace

int LinesPerPage(int height) {
    return std::max(1, height / kPrintLineHeight - 1);
}

std::vector<std::string> PrintedLines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t feed = bytes.find('\n');
        std::string_view line = bytes.substr(0, feed);
        bytes.remove_prefix(feed == std::string_view::npos ? bytes.size() : feed + 1);
        line = line.substr(0, line.find('\r'));
        lines.emplace_back(line);
    }
    return lines;
}

QString ExpandTabs(const QString &line) {
    if (!line.contains(QLatin1Char('\t')))
        return line;
    QString expanded;
    expanded.reserve(line.size() + kPrintTabColumns);
    int column = 0;
    for (const QChar character : line) {
        if (character == QLatin1Char('\t')) {
            const int blanks = kPrintTabColumns - column % kPrintTabColumns;
            expanded.append(QString(blanks, QLatin1Char(' ')));
            column += blanks;
            continue;
        }
        expanded.append(character);
        column += !character.isLowSurrogate(); // a pair is one column
    }
    return expanded;
}

std::vector<QString> WrappedLine(const QString &line, double width,
                                 const CharacterAdvance &advance) {
    std::vector<QString> pieces;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line);
    qsizetype start = 0;      // where the piece being filled begins
    qsizetype afterBlank = 0; // just after its last blank that follows a character, or start
    bool anyCharacter = false;
    double used = 0;        // width of the piece so far
    double usedToBlank = 0; // width of it up to afterBlank
    for (qsizetype at = 0; at < line.size();) {
        const qsizetype next = characters.toNextBoundary();
        const QStringView character = QStringView(line).mid(at, next - at);
        const double wide = advance(character);
        if (IsBlank(character)) {
            // Never the start of a new piece: a blank ends the one it follows.
            used += wide;
            if (anyCharacter) {
                afterBlank = next;
                usedToBlank = used;
            }
        } else {
            // Ending the piece at its blank may still leave too little room for a wide
            // character; then it ends once more, before that character.
            while (used + wide > width && at > start) {
                const qsizetype end = afterBlank > start ? afterBlank : at;
                pieces.push_back(line.mid(start, end - start));
                used = end == at ? 0 : used - usedToBlank;
                start = afterBlank = end;
                anyCharacter = end != at;
            }
            used += wide;
            anyCharacter = true;
        }
        at = next;
    }
    pieces.push_back(line.mid(start));
    return pieces;
}

QString JobTitle(const QString &text) {
    QString title = text;
    for (QChar &character : title)
        if (IsTitleBreaker(character))
            character = QLatin1Char(' ');
    const QByteArray bytes = title.trimmed().toUtf8();
    return QString::fromUtf8(CutOnWholeCharacter(std::string_view(bytes.constData(), bytes.size()),
                                                 kMaxJobTitleBytes))
        .trimmed();
}

void PrintFile(const PrintSettings &settings, const std::string &fileName, const QString &title,
               QWidget *owner) {
    int error = 0;
    const std::optional<std::string> bytes = ReadWhole(fileName, error);
    if (!bytes) {
        ShowMessageBox(owner ? owner->window() : nullptr,
                       QStringLiteral("Print Failed with error %1").arg(error),
                       QMessageBox::NoIcon);
        return;
    }
    if (!SpoolerAnswers(owner))
        return;
    const auto found = settings.jobProperties.find(settings.queueName);
    const std::unique_ptr<QPrinter> printer = PrinterForQueue(
        settings.queueName, found == settings.jobProperties.end() ? nullptr : &found->second);
    // A queue that has gone since it was chosen leaves a printer that would write a file.
    if (printer->outputFormat() != QPrinter::NativeFormat)
        return;
    printer->setDocName(JobTitle(title));
    QPainter painter;
    if (!painter.begin(printer.get()))
        return;
    // Twips of the printable area from here on, the origin at its top left.
    painter.scale(printer->logicalDpiX() / kTwipsPerInch, printer->logicalDpiY() / kTwipsPerInch);
    painter.setFont(PrintFont());
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font(), printer.get());
    const std::vector<QString> rows =
        PrintedRows(PrintedLines(*bytes), PrintableSize(*printer).width(), metrics);
    if (!DrawPages(painter, *printer, rows, owner))
        WithdrawJob(*printer);
    painter.end();
}
