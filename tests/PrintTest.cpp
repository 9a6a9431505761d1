// Printing on a real spooler: a private cupsd with cups-pdf queues, started before the
// application object so that the program finds these queues and no others. Pages are
// counted in the PDF the queue makes; lines, letters and positions are read from the
// document as the spooler received it (the queue's PostScript round trip keeps the pages but
// not the letters' meaning), and job titles from the spooler's own record. The Printing Options
// dialog and the page set-up dialog are driven offscreen; message boxes and help panels are
// recorded.
#include "article/DocumentWindow.h"
#include "article/PrintArticle.h"
#include "article/PrintSettings.h"
#include "article/PrinterDialog.h"
#include "jobs/MenuWindowState.h"
#include "platform/AppState.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"
#include "widgets/ToolBar.h"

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

#include <cmath>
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

// The least margin, in points and twips, and what fits inside it in 10.68-point Courier:
// a letter page is 8 by 10.5 inches within, an A4 page 559 by 806 points.
constexpr double kMarginPoints = 18;
constexpr int kMarginTwips = 360;
constexpr int kLetterColumns = 90, kLetterLines = 58;
constexpr int kA4Columns = 87, kA4Lines = 62;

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

struct Word {
    double left, top, right, bottom; // in points from the top left corner of the sheet
    std::string text;
};

// Every word of the given page, or of every page, with its box.
std::vector<Word> WordsOf(const fs::path &pdf, int page = 0) {
    std::vector<std::string> argv{"pdftotext", "-bbox"};
    if (page > 0)
        argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    argv.insert(argv.end(), {pdf.string(), "-"});
    const std::string boxes = RunProgram(argv);
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<Word> result;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
         it != std::sregex_iterator(); ++it) {
        result.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                          std::stod((*it)[4]), (*it)[5].str()});
    }
    return result;
}

struct Box {
    int top, bottom; // in twips from the top of the printable area
};

// Top and bottom of every word "line" of the first page, in twips, each checked to start at
// the left margin.
std::vector<Box> FirstPageLineBoxes(const fs::path &pdf) {
    std::vector<Box> result;
    for (const Word &word : WordsOf(pdf, 1)) {
        if (word.text != "line")
            continue;
        EXPECT_NEAR(word.left, kMarginPoints, 0.5) << "a line does not start at the margin";
        result.push_back({static_cast<int>(word.top * 20) - kMarginTwips,
                          static_cast<int>(word.bottom * 20 + 0.999) - kMarginTwips});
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

    // Prints `bytes` from "doc.txt" on `queue`, titled `title`, and returns the job the
    // spooler made of it, with the labels the progress dialog showed.
    PrivateCups::Job print(const std::string &queue, const std::string &bytes,
                           const QString &title = QStringLiteral("A document")) {
        WriteFile("doc.txt", bytes);
        PrintSettings settings;
        settings.selected = true;
        settings.queueName = queue;
        const std::size_t before = spooler->completedJobs().size();
        watchProgress();
        PrintFile(settings, "doc.txt", title, &owner);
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
        {std::string(600, 'w') + "\n", {std::string(600, 'w')}}, // wrapped only on the page
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrintedLines(c.bytes), c.lines) << c.bytes;
}

TEST(PrintLayout, LongLinesGoOnAtTheLastBlankThatFitsElseAtTheWidth) {
    // One column a character, but "W" is three wide (a glyph from a broader fallback face)
    // and CJK characters two.
    const CharacterAdvance advance = [](QStringView character) {
        if (character == u"W")
            return 3.0;
        const char16_t first = character.front().unicode();
        return first >= 0x3000 && first < 0xA000 ? 2.0 : 1.0;
    };
    using Pieces = std::vector<QString>;
    struct Case {
        const char *name;
        QString line;
        double width;
        Pieces pieces;
    } const cases[] = {
        {"empty line", "", 10, {""}},
        {"exact width", "abcdefghij", 10, {"abcdefghij"}},
        {"one too many, no blank", "abcdefghijk", 10, {"abcdefghij", "k"}},
        {"hard wrap, many times",
         QString(25, 'x'),
         10,
         {QString(10, 'x'), QString(10, 'x'), QString(5, 'x')}},
        {"at the last blank that fits", "the quick brown fox", 10, {"the quick ", "brown fox"}},
        {"blanks after the width stay behind", "abcdefghij   klm", 10, {"abcdefghij   ", "klm"}},
        {"blanks inside stay with the word before", "ab   cdefghijk", 10, {"ab   ", "cdefghijk"}},
        {"an indent is not a place to wrap", "    abcdefghij", 10, {"    abcdef", "ghij"}},
        {"blanks only", QString(30, ' '), 10, {QString(30, ' ')}},
        {"an accent stays on its letter",
         QStringLiteral("aae\u0301b"),
         3,
         {QStringLiteral("aae\u0301"), "b"}},
        {"a surrogate pair is one character",
         QStringLiteral("ab\U0001F600c"),
         3,
         {QStringLiteral("ab\U0001F600"), "c"}},
        {"wide characters",
         QStringLiteral("ab \u6F22\u6F22\u6F22"),
         5,
         {"ab ", QStringLiteral("\u6F22\u6F22"), QStringLiteral("\u6F22")}},
        {"too wide even after the blank", "a bbW", 4, {"a ", "bb", "W"}},
        {"wider than the page, still printed", "Wa", 2, {"W", "a"}},
    };
    for (const Case &c : cases) {
        const Pieces pieces = WrappedLine(c.line, c.width, advance);
        EXPECT_EQ(pieces, c.pieces) << c.name;
        QString whole;
        for (const QString &piece : pieces)
            whole += piece;
        EXPECT_EQ(whole, c.line) << c.name << ": every character, in order";
    }
}

// Every line of up to seven characters from letters, blanks and wide characters, on pages of
// one to six columns: the pieces make up the line, fit the width but for blanks at their
// end or a lone character too wide for any piece, start no later piece with a blank, and end
// at the width only where the piece has no blank after a letter to end at.
TEST(PrintLayout, WrappingKeepsEveryCharacterOfEveryLine) {
    const QString alphabet = QStringLiteral("a W\u6F22");
    const CharacterAdvance advance = [](QStringView character) {
        return character == u"W" ? 3.0 : character == u"\u6F22" ? 2.0 : 1.0;
    };
    const auto widthOf = [&](QStringView text) {
        double sum = 0;
        for (const QChar character : text)
            sum += advance(QStringView(&character, 1));
        return sum;
    };
    std::vector<QString> lines{QString()};
    for (std::size_t at = 0; at < lines.size(); ++at)
        if (lines[at].size() < 7)
            for (const QChar character : alphabet)
                lines.push_back(lines[at] + character);
    for (const QString &line : lines) {
        for (double width = 1; width <= 6; ++width) {
            const std::vector<QString> pieces = WrappedLine(line, width, advance);
            const std::string name = line.toStdString() + " in " + std::to_string(width);
            QString whole;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const QString &piece = pieces[i];
                whole += piece;
                ASSERT_TRUE(!piece.isEmpty() || line.isEmpty()) << name;
                QString shown = piece;
                while (shown.endsWith(QLatin1Char(' ')))
                    shown.chop(1);
                EXPECT_TRUE(widthOf(shown) <= width || shown.size() == 1) << name;
                if (i > 0) {
                    EXPECT_FALSE(piece.startsWith(QLatin1Char(' '))) << name;
                }
                if (i + 1 < pieces.size() && !piece.endsWith(QLatin1Char(' '))) {
                    EXPECT_FALSE(piece.trimmed().contains(QLatin1Char(' '))) << name;
                    EXPECT_GT(widthOf(piece) + advance(QStringView(pieces[i + 1]).left(1)), width)
                        << name;
                }
            }
            EXPECT_EQ(whole, line) << name;
        }
    }
}

TEST(PrintLayout, TabsGoToTheNextStopOfEight) {
    struct Case {
        QString line, expanded;
    } const cases[] = {
        {"a\tb", "a       b"},
        {"\t", QString(8, ' ')},
        {"1234567\tx", "1234567 x"},
        {"12345678\tx", "12345678        x"},
        {"a\t\tb", "a" + QString(15, ' ') + "b"},
        {QStringLiteral("\U0001F600\tx"), QStringLiteral("\U0001F600       x")},
        {"no tab", "no tab"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandTabs(c.line), c.expanded) << c.line.toStdString();
}

TEST(PrintLayout, JobTitleIsPlainTextTheSpoolerTakes) {
    const QString latin(300, QChar(0xE9)); // 'e' with an accent: two bytes of UTF-8 each
    struct Case {
        const char *name;
        QString text, title;
    } const cases[] = {
        {"as it is", "Gopher <b>news</b> [*] & more", "Gopher <b>news</b> [*] & more"},
        {"line ends", "first\r\nsecond\n", "first  second"},
        {"escape sequences", "\x1b]0;owned\x07title", "]0;owned title"},
        {"C1 controls and DEL", QStringLiteral("a\u0085b\u009bc\x7f"), "a b c"},
        {"line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), "a b c"},
        {"tabs and NUL", QStringLiteral("a\tb") + QChar(0) + "c", "a b c"},
        {"nothing but controls", "\r\n\t", ""},
        {"at most 255 bytes", QString(300, 'x'), QString(255, 'x')},
        {"cut on a whole character", latin, latin.left(127)},
        {"the blank before the cut goes", QString(254, 'x') + " " + latin, QString(254, 'x')},
    };
    for (const Case &c : cases) {
        const QString title = JobTitle(c.text);
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_LE(title.toUtf8().size(), kMaxJobTitleBytes) << c.name;
    }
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
        {"59 lines, 58 a page", kLetter, kLetterLines + 1, 2, {}},
        {"58 lines fill one page", kLetter, kLetterLines, 1, {}},
        {"63 lines on A4, 62 a page", kA4, kA4Lines + 1, 2, {}},
        {"300 lines show their progress",
         kLetter,
         300,
         6,
         {"Printing page 1...", "Printing page 2...", "Printing page 3...", "Printing page 4...",
          "Printing page 5...", "Printing page 6..."}},
    };
    for (const Case &c : cases) {
        const PrivateCups::Job job = print(c.queue.name, Document(c.lines));
        EXPECT_EQ(InfoField(job.pdf, "Pages"), std::to_string(c.pages)) << c.name;
        EXPECT_EQ(job.title, "A document") << c.name;
        EXPECT_EQ(labels, c.progress) << c.name;

        const auto pages = PagesOf(job.document);
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.pages)) << c.name;
        const int perPage = c.queue.pageSize == "A4" ? kA4Lines : kLetterLines;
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

    // Baselines one line height apart, the first one line height below the top margin.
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

// Words separated by single blanks, `columns` characters in all.
std::string Prose(std::size_t columns) {
    std::string text;
    for (int i = 1; text.size() < columns; ++i)
        text += "w" + std::to_string(i) + std::string(i % 5, 'x') + " ";
    text.resize(columns);
    return text;
}

// `columns` letters without a blank.
std::string Unbroken(std::size_t columns) {
    std::string text;
    for (std::size_t i = 0; i < columns; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

std::vector<std::string> Split(const std::string &text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The printed rows of a page's words: words on one baseline make a row.
std::vector<std::vector<Word>> Rows(const std::vector<Word> &words) {
    std::vector<std::vector<Word>> rows;
    for (const Word &word : words) {
        if (rows.empty() || std::abs(rows.back().back().bottom - word.bottom) > 0.5)
            rows.emplace_back();
        rows.back().push_back(word);
    }
    return rows;
}

// Every character of a line too long for the paper reaches it, on the rows below, inside
// the margins; the job carries the title it was given, made plain.
TEST_F(PrintTest, LongLinesReachThePaperWhole) {
    spooler->setQueues({kLetter, kA4});
    const std::string prose = Prose(300);
    const std::string exact = Unbroken(90);
    const std::string unbroken = Unbroken(300);
    struct Case {
        const PrivateCups::Queue &queue;
        int columns;
        double width; // of the sheet, in points
    } const cases[] = {{kLetter, kLetterColumns, 612}, {kA4, kA4Columns, 595}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.queue.name);
        const PrivateCups::Job job =
            print(c.queue.name, prose + "\n" + exact + "\n" + unbroken + "\n\ntab\tstop\n",
                  QString(300, QChar(0xE9)) + "\r\n");
        EXPECT_EQ(job.title, QString(127, QChar(0xE9)).toStdString());

        const std::vector<Word> words = WordsOf(job.document);
        ASSERT_FALSE(words.empty());
        for (const Word &word : words) {
            EXPECT_GE(word.left, kMarginPoints - 0.5) << word.text;
            EXPECT_LE(word.right, c.width - kMarginPoints + 0.5) << word.text;
            EXPECT_GE(word.top, kMarginPoints) << word.text;
        }
        const std::vector<std::vector<Word>> rows = Rows(words);
        std::size_t row = 0;

        // The prose goes on at blanks: whole words on each row, none wider than the page.
        std::vector<std::string> printed;
        while (row < rows.size() && printed.size() < Split(prose).size()) {
            std::string text;
            for (const Word &word : rows[row])
                text += (text.empty() ? "" : " ") + word.text;
            EXPECT_LE(text.size(), static_cast<std::size_t>(c.columns)) << text;
            for (const Word &word : rows[row])
                printed.push_back(word.text);
            ++row;
        }
        EXPECT_EQ(printed, Split(prose));
        EXPECT_GE(row, 300u / c.columns + 1);

        // Lines without a blank go on at the width; one exactly as wide fits on one row.
        std::vector<std::string> expected;
        for (std::size_t at = 0; at < exact.size(); at += c.columns)
            expected.push_back(exact.substr(at, c.columns));
        for (std::size_t at = 0; at < unbroken.size(); at += c.columns)
            expected.push_back(unbroken.substr(at, c.columns));
        EXPECT_EQ(expected.size(), c.columns == kLetterColumns ? 1u + 4u : 2u + 4u);
        for (const std::string &line : expected) {
            ASSERT_LT(row, rows.size());
            ASSERT_EQ(rows[row].size(), 1u);
            EXPECT_EQ(rows[row][0].text, line);
            ++row;
        }

        // The empty line keeps its row; the tab reaches the next stop of eight columns.
        ASSERT_EQ(row + 1, rows.size());
        EXPECT_NEAR(rows[row][0].bottom - rows[row - 1][0].bottom, 2 * kPrintLineHeight / 20.0,
                    0.5);
        ASSERT_EQ(rows[row].size(), 2u);
        EXPECT_EQ(rows[row][1].text, "stop");
        const double column = (rows[row - 1][0].right - rows[row - 1][0].left) /
                              static_cast<double>(rows[row - 1][0].text.size());
        EXPECT_NEAR(rows[row][1].left, kMarginPoints + 8 * column, 0.5);
    }

    // Rows from wrapping fill pages like any other: a line wrapped over four rows, starting
    // two rows before the end of the page, ends on the next.
    std::string document;
    for (int i = 1; i <= kLetterLines - 2; ++i)
        document += "line " + std::to_string(i) + "\n";
    const PrivateCups::Job job = print(kLetter.name, document + unbroken + "\n");
    const auto pages = PagesOf(job.document);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), static_cast<std::size_t>(kLetterLines));
    EXPECT_EQ(pages[0].back(), unbroken.substr(kLetterColumns, kLetterColumns));
    EXPECT_EQ(pages[1],
              (std::vector<std::string>{unbroken.substr(2 * kLetterColumns, kLetterColumns),
                                        unbroken.substr(3 * kLetterColumns)}));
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
    PrintFile(settings, "3/never-fetched.art", QStringLiteral("Never fetched"), &owner);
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
    PrintFile(settings, "doc.txt", QStringLiteral("A document"), &owner);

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
    SendMsg(window->handle(), UM_OPENARTICLEWINDOW, &menu, 0);
    // The item as the menu window hands it over, its display string as the server sent it.
    window->state()->item.setField(GopherItem::Display, "\x1b[2JAbout\tthis\r\nserver\x85");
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
        // The display text, not the cache file's name; nothing in it reaches the spooler
        // as a control character.
        EXPECT_EQ(job.title, "[2JAbout this  server");
        // 44 lines a turned page; the cache file is printed, not the view.
        const auto pages = PagesOf(job.document);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].size(), 44u);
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
