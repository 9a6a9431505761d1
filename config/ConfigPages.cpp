/*
 * Builds the two configuration pages from the tables below and moves their values between widgets
 * and the profile. Each line edit and check box takes its setting key as its object name, so the
 * store functions find the key from the widget alone. Fields are filled when a page is built, from
 * ReadSetting with DefaultSetting as fallback, and written back in table order by store(). Each
 * line edit gets a FieldLengthValidator, in bytes for paths and in characters for extensions.
 */
#include "config/ConfigPages.h"

#include "config/FieldLengthValidator.h"

#include "platform/Settings.h"
#include "platform/UiSeams.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

struct Option {
    const char *text;
    const char *key;
};

struct FieldLimit {
    FieldLengthValidator::Unit unit;
    int limit;
};

struct Field {
    const char *label;
    const char *key;
};

constexpr auto kOptions = std::to_array<Option>({
    {"Remove gopher pages after use", "RemoveList"},
    {"Remove documents after use", "RemoveArticle"},
});

constexpr auto kPaths = std::to_array<Field>({
    {"Uudecode:", "UudecodePath"},
    {"Image:", "ImagePath"},
    {"Video:", "VideoPath"},
    {"Sound:", "SoundPath"},
    {"Telnet:", "TelnetPath"},
    {"TN3270:", "Tn3270Path"},
});

// Left column top to bottom, then the right column; written in this order too.
constexpr auto kExtensions = std::to_array<Field>({
    {"Text:", "FileText"},
    {"Image files:", "FileImage"},
    {"Videos:", "FileVideo"},
    {"Sounds:", "FileSound"},
    {"Generic Binaries:", "FileBinary"},
    {"DOS Binaries:", "FileDosBin"},
    {"MacIntosh Binaries:", "FileMacBin"},
    {"UUENCODED files:", "FileUUENCODE"},
});

// A path longer than a setting can hold would be stored cut, and then name another
// program: the field takes no more than is stored, counted as the profile counts it.
constexpr FieldLimit kPathLimit{FieldLengthValidator::Unit::Utf8Bytes, kMaxSettingLength};
// Four characters, counted as code points; field() lets such a field hold up to 8 UTF-16 units, so
// four characters outside the BMP still fit.
constexpr FieldLimit kExtensionLimit{FieldLengthValidator::Unit::Characters, 4};
constexpr int kHelpPanel = 103;

QString text(const char *s) {
    return QString::fromUtf8(s);
}

QLineEdit *field(QWidget *parent, const char *key, FieldLimit limit) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(text(key));
    // Enough UTF-16 units for any text within the limit: the validator does the counting,
    // and the field's own cut, which could split a character in two, never comes first.
    edit->setMaxLength(limit.unit == FieldLengthValidator::Unit::Utf8Bytes ? limit.limit
                                                                           : 2 * limit.limit);
    // The validator is parented to the edit and goes with it; it compares each edit with the
    // edit's current text.
    edit->setValidator(new FieldLengthValidator(edit, limit.unit, limit.limit));
    // The object name set above is the key that store() later writes this value under.
    edit->setText(text(ReadSetting(key, DefaultSetting(key)).c_str()));
    return edit;
}

void store(const QLineEdit *edit) {
    // The key comes back from the object name that field() set, so the value returns to the key it
    // was read from.
    WriteSetting(edit->objectName().toUtf8().constData(), edit->text().toUtf8().constData());
}

} // namespace

GeneralConfigPage::GeneralConfigPage(QWidget *parent)
    : ConfigPage(parent) {
    auto *layout = new QVBoxLayout(this);

    auto *optionsBox = new QGroupBox(text("Options"), this);
    auto *optionsLayout = new QVBoxLayout(optionsBox);
    for (const Option &option : kOptions) {
        auto *box = new QCheckBox(text(option.text), optionsBox);
        box->setObjectName(text(option.key));
        // The low 16 bits of the stored number, as the check box state was kept.
        box->setChecked((NumberAt(ReadSetting(option.key, "0"), 0) & 0xffff) != 0);
        optionsLayout->addWidget(box);
        options_.push_back(box);
    }
    layout->addWidget(optionsBox);

    auto *pathsBox = new QGroupBox(text("Viewer Paths"), this);
    auto *pathsLayout = new QGridLayout(pathsBox);
    for (const Field &path : kPaths) {
        // The next free row, so each path gets a row of its own: label in column 0, field in
        // column 1.
        const int row = pathsLayout->rowCount();
        auto *edit = field(pathsBox, path.key, kPathLimit);
        auto *label = new QLabel(text(path.label), pathsBox);
        label->setBuddy(edit);
        pathsLayout->addWidget(label, row, 0);
        pathsLayout->addWidget(edit, row, 1);
        paths_.push_back(edit);
    }
    layout->addWidget(pathsBox);

    auto *help = new QPushButton(text("Help"), this);
    // Without this, the button could become the dialog's default when focused, and Enter would
    // open help.
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpPanel(kHelpPanel); });
    layout->addWidget(help, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

void GeneralConfigPage::store() const {
    for (const QCheckBox *box : options_)
        WriteSetting(box->objectName().toUtf8().constData(), box->isChecked() ? "1" : "0");
    for (const QLineEdit *edit : paths_)
        ::store(edit);
}

QWidget *GeneralConfigPage::firstField() const {
    // The first check box; kOptions has two entries, so the vector is not empty.
    return options_.front();
}

FileTypesConfigPage::FileTypesConfigPage(QWidget *parent)
    : ConfigPage(parent) {
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(text("Default file types"), this);
    auto *grid = new QGridLayout(box);
    // With 8 extensions, 4 per column: i = 5 ("DOS Binaries") gets row 1, label in grid column 2
    // and field in column 3.
    const int perColumn = int(kExtensions.size()) / 2;
    for (int i = 0; i < int(kExtensions.size()); ++i) {
        const int row = i % perColumn;
        const int column = (i / perColumn) * 2;
        auto *edit = field(box, kExtensions[i].key, kExtensionLimit);
        auto *label = new QLabel(text(kExtensions[i].label), box);
        label->setBuddy(edit);
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        extensions_.push_back(edit);
    }
    layout->addWidget(box);
    layout->addWidget(new QLabel(
        text("Edit the default file types for each type of Gopher data element "), this));
    layout->addStretch(1);
}

void FileTypesConfigPage::store() const {
    // In kExtensions order, as the comment on that table states.
    for (const QLineEdit *edit : extensions_)
        ::store(edit);
}

QWidget *FileTypesConfigPage::firstField() const {
    return extensions_.front();
}
