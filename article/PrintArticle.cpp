#include "article/PrintArticle.h"

#include "article/SpoolerCheck.h"
#include "article/TextView.h"
#include "shell/UiSeams.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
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

int PrintableHeight(const QPrinter &printer) {
    return static_cast<int>(
        std::lround(printer.pageLayout().paintRect(QPageLayout::Point).height() * kTwipsPerPoint));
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
bool DrawPages(QPainter &painter, QPrinter &printer, const std::vector<std::string> &lines,
               QWidget *owner) {
    const int perPage = LinesPerPage(PrintableHeight(printer));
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
            painter.drawText(QPointF(0, baseline), DecodeDocumentText(lines[i]));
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

void PrintFile(const PrintSettings &settings, const std::string &fileName, QWidget *owner) {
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
    printer->setDocName(QFile::decodeName(QByteArray::fromStdString(fileName)));
    QPainter painter;
    if (!painter.begin(printer.get()))
        return;
    // Twips of the printable area from here on, the origin at its top left.
    painter.scale(printer->logicalDpiX() / kTwipsPerInch, printer->logicalDpiY() / kTwipsPerInch);
    painter.setFont(PrintFont());
    painter.setPen(Qt::black);
    if (!DrawPages(painter, *printer, PrintedLines(*bytes), owner))
        WithdrawJob(*printer);
    painter.end();
}
