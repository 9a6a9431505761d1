#include "jobs/BinaryFileName.h"

#include "platform/DisplayText.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr qsizetype kBaseLength = 8;

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// The first eight characters of the display text, cut at a ".", made safe as a file name.
QString baseName(std::string_view display) {
    std::u32string text = DecodeDisplayText(display).toStdU32String();
    text.resize(std::min<std::size_t>(text.size(), kBaseLength));
    if (const std::size_t dot = text.find(U'.'); dot != std::u32string::npos)
        text.resize(dot);
    for (char32_t &c : text) {
        if (c == U'/' || isControl(c))
            c = U'_';
    }
    return QString::fromStdU32String(text);
}

// What no file name offered to a person should hold: control characters, and invisible
// ones (direction overrides among them) that would show the name as another.
bool unfitForAName(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return isControl(c) || category == QChar::Other_Format || category == QChar::Other_Surrogate ||
           category == QChar::Other_NotAssigned || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

} // namespace

QString ServedFileName(std::string_view selector) {
    const std::size_t slash = selector.find_last_of('/');
    const std::string_view segment =
        slash == std::string_view::npos ? selector : selector.substr(slash + 1);
    if (segment.empty() || segment.size() > kServedNameLimit || segment.front() == '.')
        return {};
    const std::size_t dot = segment.find_last_of('.');
    if (dot == std::string_view::npos || dot + 1 == segment.size())
        return {}; // no extension, nothing to tell the kind of file by
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString name = utf8(QByteArrayView(segment.data(), qsizetype(segment.size())));
    if (utf8.hasError())
        return {};
    const std::u32string characters = name.toStdU32String();
    if (std::any_of(characters.begin(), characters.end(), unfitForAName))
        return {};
    return name;
}

QString ProposedBinaryName(const QString &saveDir, std::string_view selector,
                           std::string_view display, std::string_view extension) {
    if (const QString served = ServedFileName(selector); !served.isEmpty())
        return saveDir + served;
    const QString ext = QString::fromUtf8(extension.data(), qsizetype(extension.size()));
    QString name = saveDir + baseName(display);
    if (!ext.contains(u'.'))
        name += u'.';
    return name + ext;
}

QString SaveAsDirectory() {
    const QString saveDir = QString::fromUtf8(ReadSetting("SaveDir", "").c_str());
    if (!saveDir.isEmpty())
        return saveDir;
    // Shown, not made: a missing download directory is the desktop's to create.
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty() || !QFileInfo(downloads).isDir())
        downloads = QDir::homePath();
    return downloads.endsWith(u'/') ? downloads : downloads + u'/';
}

std::string AskBinaryFileName(QWidget *owner, std::string_view selector, std::string_view display,
                              std::string_view extension) {
    const QFileInfo proposed(ProposedBinaryName(SaveAsDirectory(), selector, display, extension));

    QPointer<QFileDialog> dialog = new QFileDialog(owner, QStringLiteral("Save As"));
    // Qt's own dialog, not the desktop's: the same on every desktop, and tests can drive it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // A save dialog asks before it replaces an existing file: two items whose display texts
    // begin alike propose the same name.
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(proposed.absolutePath());
    dialog->selectFile(proposed.fileName());
    const int result = dialog->exec();
    if (!dialog)
        return {}; // its owner was closed meanwhile, and took the dialog along
    std::string chosen;
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = QFile::encodeName(dialog->selectedFiles().constFirst()).toStdString();
    delete dialog.data();
    return chosen;
}

void AnswerSaveAs(QWidget *owner, SaveAsRequest &request) {
    request.chosen = AskBinaryFileName(owner, request.selector, request.display, request.extension);
}
