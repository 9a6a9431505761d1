/*
 * Checks how stored colour and font settings reach widgets and how PresentationMemory keeps a
 * widget's user-chosen colours and font in the profile. PresentationTest opens the profile inside
 * a fresh temporary directory for each test, and the tests write and read settings through it.
 * Colours are stored as three comma-separated numbers read at fixed positions, and fonts as
 * "size.face". PresentationMemoryTest runs the same checks for the work area, the menu list and
 * the article text; each kind says which of its three keys it keeps, and a null key means that
 * kind keeps no such value.
 */
#include "widgets/PresentationMemory.h"

#include "platform/Settings.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

class PresentationTest : public ::testing::Test {
protected:
    // gtest constructs the fixture before SetUp and destroys it after TearDown, so dir exists for
    // the whole time the profile is open.
    void SetUp() override { OpenProfile(); }
    void TearDown() override { CloseProfile(); }
    TempDir dir;
};

QColor colourOf(const QWidget &widget, QPalette::ColorRole role) {
    // The Active group is the one compared throughout, so an inactive test window does not change
    // what is read.
    return widget.palette().color(QPalette::Active, role);
}

// How a user gives a widget colours: the drops and menus all end here.
void setBackground(QWidget &widget, const QColor &colour) {
    SetPresentationColour(&widget, colour, ColourRole::Background);
}

void setForeground(QWidget &widget, const QColor &colour) {
    SetPresentationColour(&widget, colour, ColourRole::Foreground);
}

// The background the widget shows: a workspace paints a brush of its own.
QColor shownBackground(QWidget &widget) {
    // A QMdiArea paints its background brush, not its palette, so its colour is read from there.
    if (auto *workspace = qobject_cast<QMdiArea *>(&widget))
        return workspace->background().color();
    return colourOf(widget, QPalette::Base);
}

// A null key is not kept, so there is nothing to look at.
void expectStored(const char *key, const char *expected) {
    // Kinds without a foreground or font key pass null here, and the check is then skipped rather
    // than failing.
    if (key) {
        EXPECT_EQ(ReadSetting(key, "absent"), expected) << key;
    }
}

// A background colour goes into Base, Window and the list's viewport. A foreground colour goes
// into Text and WindowText and leaves Base at the default.
TEST_F(PresentationTest, StoredColourGoesIntoThePaletteRolesOfItsKind) {
    struct Case {
        const char *stored;
        QColor expected;
    } const cases[] = {
        {"255,000,000", QColor(255, 0, 0)},
        {"000,128,255", QColor(0, 128, 255)},
        {"12,34,56,78", QColor(12, 4, 0)},
        {"300,-1,x", QColor(44, 255, 0)},
    };
    // Read at positions 0, 4 and 8, "12,34,56,78" gives 12, 4 and the comma (0). "300,-1,x" gives
    // 300, -1 and past the end (0), and the expected 44, 255, 0 are their low eight bits.
    for (const Case &c : cases) {
        WriteSetting("CLIENT_BCOLOR", c.stored);
        WriteSetting("CLIENT_FCOLOR", c.stored);
        QListWidget back, fore;
        ApplyStoredColour(&back, "CLIENT_BCOLOR", ColourRole::Background);
        ApplyStoredColour(&fore, "CLIENT_FCOLOR", ColourRole::Foreground);
        EXPECT_EQ(colourOf(back, QPalette::Base), c.expected) << c.stored;
        EXPECT_EQ(colourOf(back, QPalette::Window), c.expected) << c.stored;
        EXPECT_EQ(colourOf(*back.viewport(), QPalette::Base), c.expected) << c.stored;
        EXPECT_EQ(colourOf(fore, QPalette::Text), c.expected) << c.stored;
        EXPECT_EQ(colourOf(fore, QPalette::WindowText), c.expected) << c.stored;
        EXPECT_EQ(colourOf(fore, QPalette::Base), colourOf(QListWidget(), QPalette::Base));
    }
}

TEST_F(PresentationTest, EmptyOrMalformedValuesLeaveTheWidgetAlone) {
    QListWidget plain;
    WriteSetting("CLIENT_BCOLOR", "");
    // In order: no value, no dot, an empty size, a zero size, a negative size, an empty face, and
    // a size not starting with a digit. None of these may change the font.
    for (const char *stored : {"", "Helv", ".Helv", "0.Helv", "-3.Helv", "10.", "x10.Helv"}) {
        WriteSetting("CLIENT_FONT", stored);
        QListWidget widget;
        ApplyStoredFont(&widget, "CLIENT_FONT");
        ApplyStoredColour(&widget, "CLIENT_BCOLOR", ColourRole::Background);
        EXPECT_EQ(widget.font(), plain.font()) << stored;
        EXPECT_EQ(widget.palette(), plain.palette()) << stored;
    }
}

TEST_F(PresentationTest, StoredFontSetsSizeAndFace) {
    WriteSetting("ARTICLE_FONT", "10.Helv");
    QPlainTextEdit widget;
    ApplyStoredFont(&widget, "ARTICLE_FONT");
    EXPECT_EQ(widget.font().pointSize(), 10);
    EXPECT_EQ(widget.font().family(), "Helv");
}

TEST_F(PresentationTest, FormsWrittenAreTheFormsRead) {
    EXPECT_EQ(FormatColour(QColor(0, 128, 255)), "000,128,255");
    EXPECT_EQ(FormatFont(QFont("DejaVu Sans", 12)), "12.DejaVu Sans");
    QFont pixels("Helv");
    pixels.setPixelSize(20);
    // A pixel-sized font has no point size, yet the number written before the dot is still
    // positive.
    EXPECT_GT(NumberAt(FormatFont(pixels), 0), 0) << FormatFont(pixels);
}

// One kind of window: how to make its widget and the keys it keeps.
struct WindowKind {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
    const char *background;
    const char *foreground;
    const char *font;
};

void PrintTo(const WindowKind &kind, std::ostream *out) {
    *out << kind.name;
}

// Each test runs once per WindowKind listed in the instantiation below.
class PresentationMemoryTest : public PresentationTest,
                               public ::testing::WithParamInterface<WindowKind> {
protected:
    std::unique_ptr<QWidget> install() {
        auto widget = GetParam().make();
        // The test holds no pointer to the PresentationMemory; only the widget is returned.
        new PresentationMemory(widget.get(), GetParam().background, GetParam().foreground,
                               GetParam().font);
        return widget;
    }

    // Values in forms the program would not write itself, so any writing back shows.
    std::string storeOddlyFormedValues() {
        const WindowKind &kind = GetParam();
        // Every kind has a background key, so only the foreground and font lines are conditional.
        // "010.Helv" has a leading zero that FormatFont would not write.
        std::string profile = "[Tarvel]\n" + std::string(kind.background) + "=\"12,34,56,78\"\n";
        if (kind.foreground)
            profile += std::string(kind.foreground) + "=\"1,2,3\"\n";
        if (kind.font)
            profile += std::string(kind.font) + "=010.Helv\n";
        // The profile is closed before the file is written and opened again after, so the new file
        // is what gets read.
        CloseProfile();
        WriteFile("tarvel.ini", profile);
        OpenProfile();
        return profile;
    }
};

TEST_P(PresentationMemoryTest, UserChoicesAreStoredAndGivenToTheNextWindow) {
    const WindowKind &kind = GetParam();
    auto first = install();
    setBackground(*first, QColor(1, 2, 3));
    setForeground(*first, QColor(4, 5, 6));
    // The font is set directly on the widget, not through SetPresentationColour, so this also
    // checks that a plain font change is stored.
    first->setFont(QFont("Helv", 13));

    expectStored(kind.background, "001,002,003");
    expectStored(kind.foreground, "004,005,006");
    expectStored(kind.font, "13.Helv");

    auto next = install();
    EXPECT_EQ(shownBackground(*next), QColor(1, 2, 3));
    if (kind.foreground) {
        EXPECT_EQ(colourOf(*next, QPalette::Text), QColor(4, 5, 6));
    }
    if (kind.font) {
        EXPECT_EQ(FormatFont(next->font()), "13.Helv");
    }
}

// After the stored values are applied, changing one of them rewrites only that one.
TEST_P(PresentationMemoryTest, OnlyWhatChangedIsStored) {
    const WindowKind &kind = GetParam();
    storeOddlyFormedValues();
    auto widget = install();
    setForeground(*widget, QColor(4, 5, 6));
    // The background keeps its odd form, which shows that applying it at install did not write it
    // back.
    expectStored(kind.background, "12,34,56,78");
    expectStored(kind.foreground, "004,005,006");
    expectStored(kind.font, "010.Helv");
    widget->setFont(QFont("Helv", 13));
    expectStored(kind.background, "12,34,56,78");
    expectStored(kind.font, "13.Helv");
}

// A changed application palette or font is not the user's choice for this window.
TEST_P(PresentationMemoryTest, ApplicationWideChangesAreNotStored) {
    const WindowKind &kind = GetParam();
    auto widget = install();
    const QPalette oldPalette = QApplication::palette();
    const QFont oldFont = QApplication::font();
    QPalette palette = oldPalette;
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Text, QPalette::WindowText})
        palette.setColor(role, QColor(7, 8, 9));
    QApplication::setPalette(palette);
    QApplication::setFont(QFont("Helv", 17));
    // Without processing posted events, the widget would not yet show the new palette and the
    // check below would pass for the wrong reason.
    QApplication::processEvents(); // widgets follow the application on posted events
    const QColor seen = colourOf(*widget, QPalette::Base);
    // The application palette and font are restored before the ASSERT, because a failing ASSERT
    // returns at once and would leave them changed for later tests.
    QApplication::setPalette(oldPalette);
    QApplication::setFont(oldFont);
    QApplication::processEvents();
    ASSERT_EQ(seen, QColor(7, 8, 9)) << "the change did not reach the widget";
    for (const char *key : {kind.background, kind.foreground, kind.font})
        expectStored(key, "absent");
}

TEST_P(PresentationMemoryTest, ApplyingStoredValuesWritesNothing) {
    const WindowKind &kind = GetParam();
    const std::string profile = storeOddlyFormedValues();
    auto widget = install();
    // (12, 4, 0) comes from reading "12,34,56,78" at positions 0, 4 and 8, as in the first test.
    EXPECT_EQ(shownBackground(*widget), QColor(12, 4, 0));
    if (kind.foreground) {
        // Read at fixed positions 0, 4 and 8 of "1,2,3".
        EXPECT_EQ(colourOf(*widget, QPalette::Text), QColor(1, 3, 0));
    }
    if (kind.font) {
        EXPECT_EQ(FormatFont(widget->font()), "10.Helv");
    }
    // Compared byte for byte with what storeOddlyFormedValues wrote, so any rewrite, even to the
    // same meaning, fails.
    EXPECT_EQ(ReadFile("tarvel.ini"), profile);
}

// The work area's colour is the work area's alone: the windows in it, their lists,
// documents and bars, keep their own colours, when the user sets it and when it is given
// back at the next start.
TEST_F(PresentationTest, TheWorkAreaColourStaysOnTheWorkArea) {
    // The first pass stores a colour the user sets, and the second applies one already in the
    // profile. Both must leave every palette unchanged.
    for (bool restored : {false, true}) {
        QMdiArea area;
        auto *list = new QListWidget;
        auto *text = new QPlainTextEdit;
        area.addSubWindow(list);
        area.addSubWindow(text);
        const QPalette listPalette = list->palette();
        const QPalette textPalette = text->palette();
        const QPalette areaPalette = area.palette();
        if (restored) {
            WriteSetting("MAIN_BCOLOR", "000,000,128");
            new PresentationMemory(&area, "MAIN_BCOLOR", nullptr, nullptr);
        } else {
            new PresentationMemory(&area, "MAIN_BCOLOR", nullptr, nullptr);
            setBackground(area, QColor(0, 0, 128));
            // The area has no foreground key, so this must store nothing and change no palette.
            setForeground(area, QColor(255, 255, 255)); // it has no text
            EXPECT_EQ(ReadSetting("MAIN_BCOLOR", ""), "000,000,128");
        }
        EXPECT_EQ(area.background().color(), QColor(0, 0, 128)) << restored;
        EXPECT_EQ(area.palette(), areaPalette) << restored;
        EXPECT_EQ(list->palette(), listPalette) << restored;
        EXPECT_EQ(text->palette(), textPalette) << restored;
        // The list's parent is the subwindow frame that addSubWindow created, and it keeps the
        // area's original palette.
        EXPECT_EQ(list->parentWidget()->palette(), areaPalette) << restored; // its frame
    }
}

template <typename W>
std::unique_ptr<QWidget> make() {
    return std::make_unique<W>();
}

// Each instance is named after its WindowKind, so a failure shows which window kind broke.
INSTANTIATE_TEST_SUITE_P(
    Windows, PresentationMemoryTest,
    ::testing::Values(WindowKind{"WorkArea", make<QMdiArea>, "MAIN_BCOLOR", nullptr, nullptr},
                      WindowKind{"MenuList", make<QListWidget>, "CLIENT_BCOLOR", "CLIENT_FCOLOR",
                                 "CLIENT_FONT"},
                      WindowKind{"ArticleText", make<QPlainTextEdit>, "ARTICLE_BCOLOR",
                                 "ARTICLE_FCOLOR", "ARTICLE_FONT"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
