#include "article/SaveArticle.h"

#include "platform/ActivityLog.h"
#include "platform/FileDescriptor.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"

#include <QFile>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenForReading(const std::string &path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Copies everything from `in` to `out`; 0, or the errno of the read or write that failed.
int CopyAll(int in, int out) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, got - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            done += put;
        }
    }
}

// Saving onto a link replaces the file it points to, as a copy onto the link would; the
// link itself stays.
std::string ReplaceTarget(const std::string &destination) {
    std::error_code error;
    if (!std::filesystem::is_symlink(destination, error))
        return destination;
    const std::filesystem::path target = std::filesystem::canonical(destination, error);
    return error ? destination : target.string();
}

// A new file beside `target` that nobody else uses, created with the usual permissions for
// new files (or the target's, when it is there). Returns the descriptor or -1 with errno.
int CreateTemporaryBeside(const std::string &target, std::string &temporary) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path path(target);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = (path.parent_path() /
                     ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                      std::to_string(counter++) + ".tmp"))
                        .string();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (replacing)
                ::fchmod(fd, old.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// 0, or the errno of the step that failed; the destination is then as it was.
int ReplaceWithCopy(const std::string &destination, const std::string &source) {
    FileDescriptor in(OpenForReading(source));
    if (in.get() < 0)
        return errno;
    const std::string target = ReplaceTarget(destination);
    std::string temporary;
    FileDescriptor out(CreateTemporaryBeside(target, temporary));
    if (out.get() < 0)
        return errno;
    int error = CopyAll(in.get(), out.get());
    // The data must be on disk before the name points to it, or a crash could leave an
    // empty file where the old one was.
    if (!error && ::fsync(out.get()) != 0)
        error = errno;
    if (!error && out.close() != 0)
        error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error)
        ::unlink(temporary.c_str());
    return error;
}

// 0, or the errno of the step that failed; the destination then keeps its old length.
int AppendCopy(const std::string &destination, const std::string &source) {
    FileDescriptor in(OpenForReading(source));
    if (in.get() < 0)
        return errno;
    FileDescriptor out(::open(destination.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (out.get() < 0)
        return errno;
    struct stat before {};
    if (::fstat(out.get(), &before) != 0)
        return errno;
    int error = CopyAll(in.get(), out.get());
    if (!error && ::fsync(out.get()) != 0)
        error = errno;
    if (error) {
        // Half a document glued to the user's file is worse than none. Should taking it
        // back fail as well, the first error is still the one the user needs to see.
        [[maybe_unused]] const int ignored = ::ftruncate(out.get(), before.st_size);
        return error;
    }
    return out.close() == 0 ? 0 : errno;
}

// However the two names are spelled (relative, absolute, through a link, a second hard
// link), whether they are one file.
bool SameFile(const std::string &a, const std::string &b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

void ShowFailure(QWidget *owner, const char *what, int error) {
    // Owned by the main window: the article window may be gone before the box is read.
    ShowMessageBox(owner ? owner->window() : nullptr,
                   QStringLiteral("%1 Failed with error %2").arg(QLatin1String(what)).arg(error),
                   QMessageBox::NoIcon);
}

std::string LocalName(const QString &name) {
    return QFile::encodeName(name).toStdString();
}

QString DisplayName(const std::string &name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// Runs the file dialog on the proposed name; the chosen name, or "" when not confirmed.
std::string ChooseFile(QWidget *window, const QString &title, QFileDialog::AcceptMode mode) {
    const std::filesystem::path proposal(
        ProposedSaveName(ReadSetting("SaveDir", ""), ReadSetting("FileText", ".TXT")));
    QFileDialog dialog(window, title);
    // Our own dialog on every desktop: it opens where the pattern says, and tests drive it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Whether an existing file is appended to or replaced is asked afterwards.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    if (proposal.has_parent_path())
        dialog.setDirectory(DisplayName(proposal.parent_path().string() + "/"));
    dialog.setNameFilter(DisplayName(proposal.filename().string()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return LocalName(dialog.selectedFiles().constFirst());
}

bool Exists(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void RememberDirectory(const std::string &chosen) {
    // A directory longer than a setting holds would be read back cut, naming another one:
    // the one remembered before is the better proposal then.
    const std::string directory = DirectoryToRemember(chosen);
    if (directory.size() <= static_cast<std::size_t>(kMaxSettingLength))
        WriteSetting("SaveDir", directory.c_str());
}

} // namespace

std::string ProposedSaveName(const std::string &saveDir, const std::string &fileText) {
    const bool dotted = fileText.find('.') != std::string::npos;
    return saveDir + "*" + (dotted ? "" : ".") + fileText;
}

std::string DirectoryToRemember(const std::string &chosen) {
    const std::size_t slash = chosen.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return chosen;
    return chosen.substr(0, slash + 1);
}

void SaveArticle(const std::string &destination, const std::string &source, QWidget *owner) {
    LogMessage("Saving %s to %s", source.c_str(), destination.c_str());
    if (const int error = ReplaceWithCopy(destination, source))
        ShowFailure(owner, "Save", error);
}

void AppendArticle(const std::string &destination, const std::string &source, QWidget *owner) {
    // The copy would read back what it has just appended, and never reach the end.
    if (SameFile(destination, source)) {
        ShowMessageBox(owner ? owner->window() : nullptr, QString::fromUtf8(kAppendToItself),
                       QMessageBox::Warning);
        return;
    }
    if (const int error = AppendCopy(destination, source))
        ShowFailure(owner, "Append", error);
}

void SaveCommand(QWidget *window, const std::string &articleFile) {
    const std::string chosen =
        ChooseFile(window, QStringLiteral("Save As"), QFileDialog::AcceptSave);
    if (chosen.empty())
        return;
    if (!Exists(chosen)) {
        SaveArticle(chosen, articleFile, window);
    } else {
        // Buttons named for what they do: "No" used to read as "leave it" and replaced the file.
        const std::vector<NamedButton> buttons = {{QMessageBox::Yes, QStringLiteral("&Append")},
                                                  {QMessageBox::No, QStringLiteral("&Replace")},
                                                  {QMessageBox::Cancel, QStringLiteral("Cancel")}};
        switch (AskMessageBox(
            window, QStringLiteral("This destination exists, would you like to append to it?"),
            buttons, QMessageBox::Cancel, QMessageBox::Warning)) {
        case QMessageBox::Yes:
            AppendArticle(chosen, articleFile, window);
            break;
        case QMessageBox::No:
            SaveArticle(chosen, articleFile, window);
            break;
        default:
            break;
        }
    }
    RememberDirectory(chosen);
}

void AppendCommand(QWidget *window, const std::string &articleFile) {
    const std::string chosen =
        ChooseFile(window, QStringLiteral("Append To"), QFileDialog::AcceptOpen);
    if (chosen.empty())
        return;
    if (Exists(chosen))
        AppendArticle(chosen, articleFile, window);
    else
        ShowMessageBox(window, QStringLiteral("The destination file does not exist"),
                       QMessageBox::Warning);
    RememberDirectory(chosen);
}
