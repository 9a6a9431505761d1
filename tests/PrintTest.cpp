// Printing on a real spooler: a private cupsd with cups-pdf queues, started before the
// application object so that the program finds these queues and no others. Pages are
// counted in the PDF the queue makes; lines and positions are read from the document as the
// spooler received it (the queue's PostScript round trip keeps the pages but not the
// letters' meaning). The Printing Options dialog and the page set-up dialog are driven
// offscreen; message boxes and help panels are recorded.
#include "article/DocumentWindow.h"
#include "article/PrintArticle.h"
#include "article/PrintSettings.h"
#include "article/PrinterDialog.h"
#include "article/TextView.h"
#include "menuwin/MenuWindowState.h"
#include "platform/Messages.h"
#include "shell/AppState.h"
#include "shell/Settings.h"
#include "shell/ToolBar.h"
#include "shell/UiSeams.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Readable texts in failure messages.
void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

PrivateCups *spooler = nullptr;
std::string spoolerError;

const PrivateCups::Queue kLetter{"letter", "Letter queue", "Letter"};
const PrivateCups::Queue kA4{"a4", "A4 queue", "A4"};

std::string Document(int lines) {
    std::string text;
    char line[32];
    for (int i = 1; i <= lines; ++i) {
        std::snprintf(line, sizeof line, "line %03d\r\n", i);
        text += line;
    }
    return text;
}

// The lines of each page, blank lines left out.
std::vector<std::vector<std::string>> PagesOf(const fs::path &pdf) {
    std::vector<std::vector<std::string>> pages(1);
    const std::string text = RunProgram({"pdftotext", "-layout", pdf.string(), "-"});
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (std::size_t feed; (feed = line.find('\f')) != std::string::npos;) {
            const std::size_t start = line.find_first_not_of(' ');
            if (start < feed)
                pages.back().push_back(line.substr(start, feed - start));
            pages.emplace_back(); // every page ends with a form feed
            line.erase(0, feed + 1);
        }
        if (line.find_first_not_of(' ') != std::string::npos)
            pages.back().push_back(line.substr(line.find_first_not_of(' ')));
    }
    pages.pop_back();
    return pages;
}

std::string InfoField(const fs::path &pdf, const std::string &field) {
    const std::string info = RunProgram({"pdfinfo", pdf.string()});
    std::smatch match;
    const std::regex pattern("(^|\n)" + field + ":\\s*([^\n]*)");
    return std::regex_search(info, match, pattern) ? match[2].str() : "";
}

struct Box {
    int top, bottom; // in twips from the top of the page
};

// Top and bottom of every word box on the first page, in twips.
std::vector<Box> FirstPageLineBoxes(const fs::path &pdf) {
    const std::string boxes =
        RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">line</word>)re");
    std::vector<Box> result;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
         it != std::sregex_iterator(); ++it) {
        EXPECT_LT(std::stod((*it)[1]), 0.5) << "a line does not start at the left edge";
        result.push_back({static_cast<int>(std::stod((*it)[2]) * 20),
                          static_cast<int>(std::stod((*it)[3]) * 20 + 0.999)});
    }
    return result;
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(spooler, nullptr) << spoolerError;
        OpenProfile();
        SetMessageBoxHandler([this](QWidget *, const QString &text, QMessageBox::Icon icon) {
            boxes.emplace_back(text, icon);
        });
        SetHelpPanelHandler([this](int panel) { panels.push_back(panel); });
        owner.show();
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        SetHelpPanelHandler({});
        printQueueName.clear();
        CloseProfile();
    }

    // Prints `bytes` from "doc.txt" on `queue` and returns the job the spooler made of it,
    // with the labels the progress dialog showed.
    PrivateCups::Job print(const std::string &queue, const std::string &bytes) {
        WriteFile("doc.txt", bytes);
        PrintSettings settings;
        settings.selected = true;
        settings.queueName = queue;
        const std::size_t before = spooler->completedJobs().size();
        watchProgress();
        PrintFile(settings, "doc.txt", &owner);
        const std::vector<PrivateCups::Job> jobs = spooler->completedJobs();
        EXPECT_EQ(jobs.size(), before + 1);
        return jobs.empty() ? PrivateCups::Job{} : jobs.back();
    }

    // Records what the progress dialog says while pages are drawn; cancels it at the
    // label `cancelAt`, if given.
    void watchProgress(const QString &cancelAt = QString()) {
        labels.clear();
        auto *timer = new QTimer(&owner);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this, cancelAt] {
            auto *progress = owner.findChild<QProgressDialog *>();
            if (!progress || !progress->isVisible())
                return;
            if (labels.empty() || labels.back() != progress->labelText())
                labels.push_back(progress->labelText());
            if (progress->labelText() == cancelAt)
                progress->cancel();
        });
        timer->start();
        watcher.reset(timer);
    }

    TempDir dir;
    QWidget owner;
    std::unique_ptr<QTimer> watcher;
    std::vector<QString> labels;
    std::vector<std::pair<QString, QMessageBox::Icon>> boxes;
    std::vector<int> panels;
};

TEST(PrintLayout, LinesPerPageOfAPrintableHeight) {
    struct Case {
        int height, lines;
    } const cases[] = {
        {15840, 61}, // 11 inches: 62 whole lines and part of a 63rd
        {62 * 253, 61}, {62 * 253 - 1, 60}, {16840, 65}, // A4, 842 points
        {12240, 47},                                     // 8.5 inches, a letter page turned
        {2 * 253, 1},   {253, 1}, // too small for the rule: one line a page, never none
        {0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinesPerPage(c.height), c.lines) << c.height;
}

TEST(PrintLayout, LinesAreCutAtLineFeedThenCarriageReturn) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string bytes;
        Lines lines;
    } const cases[] = {
        {"", {}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\r\ntwo", {"one", "two"}}, // a last line without a line feed counts
        {"over\rprinted\n", {"over"}},  // all behind a carriage return goes
        {"\n\n", {"", ""}},             // blank lines are lines
        {"a\tb  c\n", {"a\tb  c"}},     // tabs and blanks as they are
        {std::string(600, 'w') + "\n", {std::string(600, 'w')}}, // no wrapping
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrintedLines(c.bytes), c.lines) << c.bytes;
}

TEST_F(PrintTest, PagesHoldTheLinesInOrderAtTheirPlaces) {
    spooler->setQueues({kLetter, kA4});
    struct Case {
        const char *name;
        const PrivateCups::Queue &queue;
        int lines;
        int pages;
        std::vector<QString> progress;
    } const cases[] = {
        {"62 lines, 61 a page", kLetter, 62, 2, {}},
        {"61 lines fill one page", kLetter, 61, 1, {}},
        {"66 lines on A4, 65 a page", kA4, 66, 2, {}},
        {"300 lines show their progress",
         kLetter,
         300,
         5,
         {"Printing page 1...", "Printing page 2...", "Printing page 3...", "Printing page 4...",
          "Printing page 5..."}},
    };
    for (const Case &c : cases) {
        const PrivateCups::Job job = print(c.queue.name, Document(c.lines));
        EXPECT_EQ(InfoField(job.pdf, "Pages"), std::to_string(c.pages)) << c.name;
        EXPECT_EQ(InfoField(job.document, "Title"), "doc.txt") << c.name;
        EXPECT_EQ(labels, c.progress) << c.name;

        const auto pages = PagesOf(job.document);
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.pages)) << c.name;
        const int perPage = c.queue.pageSize == "A4" ? 65 : 61;
        std::vector<std::string> printed;
        for (std::size_t page = 0; page < pages.size(); ++page) {
            const std::size_t expected =
                page + 1 < pages.size() ? perPage : c.lines - perPage * page;
            EXPECT_EQ(pages[page].size(), expected) << c.name << " page " << page + 1;
            printed.insert(printed.end(), pages[page].begin(), pages[page].end());
        }
        for (std::size_t i = 0; i < printed.size(); ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "line %03zu", i + 1);
            EXPECT_EQ(printed[i], line) << c.name;
        }
    }

    // Baselines one line height apart, the first one line height below the top.
    const PrivateCups::Job job = print(kLetter.name, Document(3));
    const std::vector<Box> lines = FirstPageLineBoxes(job.document);
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const int baseline = (i + 1) * kPrintLineHeight;
        EXPECT_LT(lines[i].top, baseline) << i;
        EXPECT_GT(lines[i].bottom, baseline) << i;
        if (i > 0) {
            EXPECT_NEAR(lines[i].top - lines[i - 1].top, kPrintLineHeight, 1) << i;
        }
    }
    // The character box: Courier's glyphs sit inside a box of its height.
    EXPECT_NEAR(lines[0].bottom - lines[0].top, kPrintCharacterBox, 60);
}

TEST_F(PrintTest, EmptyAndMissingFiles) {
    spooler->setQueues({kLetter});
    // One blank page: the job is there, without a line on it.
    const PrivateCups::Job job = print(kLetter.name, "");
    using Pages = std::vector<std::vector<std::string>>;
    EXPECT_EQ(PagesOf(job.document), Pages(1));
    EXPECT_EQ(InfoField(job.pdf, "Pages"), "1");
    EXPECT_TRUE(boxes.empty());

    const int jobs = spooler->jobCount();
    PrintSettings settings;
    settings.selected = true;
    settings.queueName = kLetter.name;
    PrintFile(settings, "3/never-fetched.art", &owner);
    EXPECT_EQ(boxes, (std::vector<std::pair<QString, QMessageBox::Icon>>{
                         {QStringLiteral("Print Failed with error %1").arg(ENOENT),
                          QMessageBox::NoIcon}}));
    EXPECT_EQ(spooler->jobCount(), jobs);
}

TEST_F(PrintTest, CancelInTheProgressDialogLeavesNothingQueued) {
    spooler->setQueues({kLetter});
    WriteFile("doc.txt", Document(300));
    PrintSettings settings;
    settings.selected = true;
    settings.queueName = kLetter.name;
    const int jobs = spooler->jobCount();

    watchProgress(QStringLiteral("Printing page 2..."));
    PrintFile(settings, "doc.txt", &owner);

    EXPECT_EQ(labels, (std::vector<QString>{"Printing page 1...", "Printing page 2..."}));
    EXPECT_EQ(spooler->jobCount(), jobs) << RunProgram({"lpstat", "-W", "all", "-l", "-o"});
    EXPECT_EQ(owner.findChild<QProgressDialog *>(), nullptr);
}

// Plays the user at the next modal dialog of type T once it is on screen.
template <typename T>
void WhenShown(std::function<void(T &)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        auto *dialog = dynamic_cast<T *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

QStringList Entries(const QListWidget &list) {
    QStringList entries;
    for (int row = 0; row < list.count(); ++row)
        entries << list.item(row)->text();
    return entries;
}

TEST_F(PrintTest, PrintingOptionsListsByDescriptionAndStartsFromTheStoredQueue) {
    spooler->setQueues({{"bare", "", "Letter"},
                        {"first", "Zulu room", "Letter"},
                        {"mid", "Basement", "A4"},
                        {"zeta", "Alpha office", "Letter"}});
    PrintSettings settings;
    const QStringList sorted{"bare", "Alpha office", "Basement", "Zulu room"};

    // Printer names a queue: it is preselected. Help keeps the dialog open; Cancel changes
    // nothing.
    printQueueName = "mid";
    WhenShown<PrintingOptionsDialog>([&](PrintingOptionsDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Printing Options"));
        EXPECT_EQ(Entries(*dialog.listBox()), sorted);
        EXPECT_EQ(dialog.listBox()->currentItem()->text(), QStringLiteral("Basement"));
        dialog.helpButton()->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.listBox()->setCurrentRow(3);
        dialog.cancelButton()->click();
    });
    EXPECT_EQ(SelectPrinter(&owner, settings, true), 0);
    EXPECT_FALSE(settings.selected);
    EXPECT_EQ(panels, std::vector<int>{kPrintingHelpPanel});

    // A name the spooler does not know: its first queue is offered. OK chooses.
    printQueueName = "gone";
    WhenShown<PrintingOptionsDialog>([&](PrintingOptionsDialog &dialog) {
        EXPECT_EQ(dialog.selectedQueue(), "bare");
        dialog.listBox()->setCurrentRow(1);
        dialog.okButton()->click();
    });
    ASSERT_EQ(SelectPrinter(&owner, settings, true), 1);
    EXPECT_EQ(settings.queueName, "zeta");
    EXPECT_EQ(settings.description, "Alpha office");
    EXPECT_EQ(settings.driverName, "Generic CUPS-PDF Printer (w/ options)");

    // From then on the run's choice is offered, whatever Printer says.
    printQueueName = "mid";
    WhenShown<PrintingOptionsDialog>([&](PrintingOptionsDialog &dialog) {
        EXPECT_EQ(dialog.selectedQueue(), "zeta");
        dialog.okButton()->click();
    });
    EXPECT_EQ(SelectPrinter(&owner, settings, true), 1);
    EXPECT_TRUE(boxes.empty());

    spooler->setQueues({});
    EXPECT_EQ(SelectPrinter(&owner, settings, true), 0);
    EXPECT_EQ(boxes, (std::vector<std::pair<QString, QMessageBox::Icon>>{
                         {QStringLiteral("No printers defined"), QMessageBox::Warning}}));
}

// The whole way a user goes: the article window's Print button, the dialog, the queue's
// job properties, and a second Print that starts where the first one left off.
TEST_F(PrintTest, SecondPrintStartsFromTheQueueAndPropertiesChosenBefore) {
    spooler->setQueues({kLetter, kA4, {"other", "Other queue", "Letter"}});
    ProgramPrintSettings() = PrintSettings{};
    printQueueName = kA4.name; // as read from Printer at start-up
    QMdiArea workArea;
    workArea.resize(800, 600);
    workArea.show();
    std::filesystem::create_directories("3");
    WriteFile("3/0.art", Document(62));
    DocumentWindow *window = CreateDocumentWindow(&workArea, QStringLiteral("A document"));
    MenuWindowState menu;
    menu.cachePath = "3/";
    SendMsg(window->handle(), UM_OPENWINDOW, reinterpret_cast<MsgParam>(&menu), 0);
    window->view()->setPlainText(QStringLiteral("edited in the window"));

    const auto printWith = [&](const char *preselected,
                               const std::function<void(QRadioButton &)> &orientation) {
        WhenShown<PrintingOptionsDialog>([&](PrintingOptionsDialog &dialog) {
            EXPECT_EQ(dialog.selectedQueue(), preselected);
            dialog.listBox()->setCurrentRow(1); // "Letter queue"
            WhenShown<QPageSetupDialog>([&](QPageSetupDialog &setup) {
                auto *landscape = setup.findChild<QRadioButton *>(QStringLiteral("landscape"));
                ASSERT_NE(landscape, nullptr);
                orientation(*landscape);
            });
            dialog.jobPropertiesButton()->click();
            dialog.okButton()->click();
        });
        window->toolBar()->buttonWindow(630)->click();
    };

    // The first Print offers Printer's queue; the user turns the letter queue's paper.
    printWith("a4", [](QRadioButton &landscape) {
        EXPECT_FALSE(landscape.isChecked());
        landscape.click();
        qobject_cast<QDialog *>(landscape.window())->accept();
    });
    // The second offers that queue again, and its page set-up starts turned; cancelling it
    // there keeps what was set before.
    printWith("letter", [](QRadioButton &landscape) {
        EXPECT_TRUE(landscape.isChecked());
        qobject_cast<QDialog *>(landscape.window())->reject();
    });

    const std::vector<PrivateCups::Job> jobs = spooler->completedJobs();
    ASSERT_EQ(jobs.size(), 2u);
    for (const PrivateCups::Job &job : jobs) {
        EXPECT_EQ(InfoField(job.document, "Page size"), "792 x 612 pts (letter)");
        EXPECT_EQ(InfoField(job.document, "Title"), "3/0.art");
        // 47 lines a turned page; the cache file is printed, not the view.
        const auto pages = PagesOf(job.document);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].size(), 47u);
        EXPECT_EQ(pages[1].back(), "line 062");
    }
    EXPECT_EQ(ProgramPrintSettings().queueName, kLetter.name);
    EXPECT_EQ(ReadSetting("Printer", "unset"), "unset"); // never written back
    EXPECT_TRUE(boxes.empty());
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    // The spooler must be in place before anything asks CUPS for its queues; listing the
    // tests needs none.
    std::unique_ptr<PrivateCups> cups;
    if (!::testing::GTEST_FLAG(list_tests)) {
        try {
            cups = std::make_unique<PrivateCups>();
            spooler = cups.get();
        } catch (const std::exception &error) {
            spoolerError = error.what();
        }
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
