// The desktop's handler of gopher:// links: the entry in the tree and the one the install
// script writes both validate, the script makes Tarvel the default handler in the user's own
// settings, and a link the desktop opens arrives as one argument in the data directory and,
// through xdg-open, in the Tarvel running there. Every file goes to a temporary home.
#include "tests/support/TarvelProcess.h"
#include "tests/support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = TARVEL_SOURCE_DIR;

struct Ran {
    int code = -1;
    std::string output; // stdout and stderr
};

Ran RunTool(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        process.kill();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll().toStdString()};
}

QString Path(const fs::path &path) {
    return QString::fromStdString(path.string());
}

// A session of a user whose home and settings are all under root, with no desktop of its own,
// so xdg-utils take their generic paths.
QProcessEnvironment UserSession(const fs::path &root, const fs::path &dataHome) {
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
          "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "BROWSER", "WAYLAND_DISPLAY",
          "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), Path(root / "home"));
    fs::create_directory(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(root / "run"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), Path(dataHome));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(root / "config"));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), Path(root / "no-system-data"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), Path(root / "no-system-config"));
    // xdg-open asks the desktop's registry only where there is a display; none is opened.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

Ran Install(const fs::path &dataDir, const QString &program, const QProcessEnvironment &session) {
    auto environment = session;
    environment.insert(QStringLiteral("TARVEL_PROGRAM"), program);
    return RunTool(QStringLiteral("bash"),
                   {Path(kSourceDir / "scripts/install-desktop-entry.sh"), Path(dataDir)},
                   environment);
}

Ran Validate(const fs::path &entry) {
    return RunTool(QStringLiteral("desktop-file-validate"), {Path(entry)},
                   QProcessEnvironment::systemEnvironment());
}

// Names a desktop must quote or escape, in every path the entry and the launcher hold.
TEST(DesktopEntryTest, EntriesValidateAndTheLinkArrivesAsOneArgumentInTheDataDirectory) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty());
    const Ran tree = Validate(kSourceDir / "resources/tarvel.desktop");
    EXPECT_EQ(tree.code, 0);
    EXPECT_EQ(tree.output, "");

    TempDir root(false);
    const fs::path dataHome = root.path() / "data home $HOME \\ 100";
    const fs::path dataDir = root.path() / "it's \"my\" `data` $x;%u";
    const auto session = UserSession(root.path(), dataHome);
    const Ran installed = Install(dataDir, TARVEL_RECORD_ARGV, session);
    ASSERT_EQ(installed.code, 0) << installed.output;
    const fs::path entry = dataHome / "applications/tarvel.desktop";
    const Ran written = Validate(entry);
    EXPECT_EQ(written.code, 0);
    EXPECT_EQ(written.output, "");
    EXPECT_NE(
        ReadFile(entry).find("\nMimeType=x-scheme-handler/gopher;x-scheme-handler/gophers;\n"),
        std::string::npos);

    // A desktop with a session of its own reads the Exec line as the entry's rules have it.
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "gio is missing (Debian package libglib2.0-bin)";
    const std::string link = "gopher://h/0/a b;$(touch x)`id` \"q\" 'r' %41 *";
    auto environment = session;
    const fs::path record = root.path() / "argv";
    environment.insert(QStringLiteral("RECORD_ARGV_TO"), Path(record));
    const Ran launched =
        RunTool(QStringLiteral("gio"),
                {QStringLiteral("launch"), Path(entry), QString::fromStdString(link)}, environment);
    ASSERT_EQ(launched.code, 0) << launched.output;
    for (int i = 0; i < 1500 && !fs::exists(record); ++i) // gio does not wait for it
        QThread::msleep(20);
    EXPECT_EQ(ReadFile(record), std::string(TARVEL_RECORD_ARGV) + '\0' + link + '\0');
    EXPECT_EQ(ReadFile(root.path() / "argv.cwd"), dataDir.string() + "\n");
}

// The whole way as a person meets it: the script registers Tarvel, and xdg-open hands a
// link to the Tarvel running in the data directory.
TEST(DesktopEntryTest, XdgOpenHandsTheLinkToTheTarvelRunningInTheDataDirectory) {
    TempDir root(false);
    const fs::path dataDir = root.path() / "Tarvel";
    const auto session = UserSession(root.path(), root.path() / "data");
    const Ran installed = Install(dataDir, QStringLiteral(TARVEL_PROGRAM), session);
    ASSERT_EQ(installed.code, 0) << installed.output;
    for (const char *scheme : {"x-scheme-handler/gopher", "x-scheme-handler/gophers"}) {
        const Ran query =
            RunTool(QStringLiteral("xdg-mime"), {"query", "default", scheme}, session);
        EXPECT_EQ(query.output, "tarvel.desktop\n") << scheme;
    }

    const RunningTarvel primary(dataDir, {"-l", kRefusingServerOption}, session);
    ASSERT_TRUE(WaitForLogLine(dataDir, "Main:Creating main window"));
    const Ran opened =
        RunTool(QStringLiteral("xdg-open"), {"gopher://127.0.0.1:1/0/from the desktop"}, session);
    EXPECT_EQ(opened.code, 0) << opened.output;
    EXPECT_TRUE(WaitForLogLine(dataDir, "Tarvel:Link handed over gopher://127.0.0.1:1/0/from "
                                        "the desktop"));
}

} // namespace
