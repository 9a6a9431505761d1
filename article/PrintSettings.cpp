#include "article/PrintSettings.h"

#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVariant>

#include <algorithm>

namespace {

// The print engine keeps the options it hands to the spooler with each job under this
// key; the page set-up dialog puts its spooler choices there.
const auto kSpoolerOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Margins of at least this much: queues that claim the whole sheet as printable (PDF
// writers, many drivers) would otherwise put the first and last characters of a line where
// a real printer's rollers and edges lose them.
constexpr qreal kLeastMarginPoints = 18; // a quarter inch

// The queue's own margins, each widened to the least margin above.
QMarginsF DefaultMargins(const QPageLayout &layout) {
    QPageLayout inPoints = layout;
    inPoints.setUnits(QPageLayout::Point);
    const QMarginsF device = inPoints.minimumMargins();
    return {std::max(device.left(), kLeastMarginPoints), std::max(device.top(), kLeastMarginPoints),
            std::max(device.right(), kLeastMarginPoints),
            std::max(device.bottom(), kLeastMarginPoints)};
}

} // namespace

PrintSettings &ProgramPrintSettings() {
    static PrintSettings settings;
    return settings;
}

std::unique_ptr<QPrinter> PrinterForQueue(const std::string &queue,
                                          const JobProperties *properties) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString name = QString::fromStdString(queue);
    printer->setPrinterName(name);
    if (properties) {
        printer->setPageLayout(properties->pageLayout);
        printer->printEngine()->setProperty(kSpoolerOptionsKey, properties->spoolerOptions);
        return printer;
    }
    // A new printer keeps a paper of its own choosing and margins of a few points; the
    // document is laid out on the queue's paper, inside its printable area, and never
    // closer to the edge than the least margin.
    const QPageSize paper = QPrinterInfo::printerInfo(name).defaultPageSize();
    if (paper.isValid())
        printer->setPageSize(paper);
    printer->setPageMargins(DefaultMargins(printer->pageLayout()), QPageLayout::Point);
    return printer;
}

JobProperties JobPropertiesOf(QPrinter &printer) {
    return {printer.pageLayout(),
            printer.printEngine()->property(kSpoolerOptionsKey).toStringList()};
}

void WithdrawJob(QPrinter &printer) {
    // Abandoning a document is not something the print engine can do: whatever it holds
    // goes to the spooler when the painter ends. So the job goes with a request for no
    // copies at all, which the spooler refuses to take: nothing of it is queued or printed.
    if (printer.abort() || printer.outputFormat() != QPrinter::NativeFormat)
        return;
    QStringList options = printer.printEngine()->property(kSpoolerOptionsKey).toStringList();
    options << QStringLiteral("copies") << QStringLiteral("0");
    printer.printEngine()->setProperty(kSpoolerOptionsKey, options);
}
