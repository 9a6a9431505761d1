#include "jobs/BinaryFileName.h"

#include "platform/DisplayText.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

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

} // namespace

QString ProposedBinaryName(const QString &saveDir, std::string_view display,
                           std::string_view extension) {
    const QString ext = QString::fromUtf8(extension.data(), qsizetype(extension.size()));
    QString name = saveDir + baseName(display);
    if (!ext.contains(u'.'))
        name += u'.';
    return name + ext;
}

std::string AskBinaryFileName(QWidget *owner, std::string_view display,
                              std::string_view extension) {
    const QString saveDir = QString::fromUtf8(ReadSetting("SaveDir", "").c_str());
    const QFileInfo proposed(ProposedBinaryName(saveDir, display, extension));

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
    request.chosen = AskBinaryFileName(owner, request.display, request.extension);
}
