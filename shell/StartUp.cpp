#include "shell/StartUp.h"

#include "gopher/GopherUrl.h"
#include "gopher/ServerList.h"
#include "jobs/TransferJobSet.h"
#include "platform/ActivityLog.h"
#include "platform/AppState.h"
#include "platform/DisplayText.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "shell/HelpWindow.h"
#include "shell/MainWindow.h"
#include "shell/ServerDialog.h"
#include "shell/SingleInstance.h"
#include "transport/ConnectionSlots.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace {

void applyOption(const std::string &argument) {
    if (argument == "-l") {
        loggingEnabled = 1;
    } else if (argument == "-s") {
        ShowServerDialog(nullptr);
    } else if (argument.size() > 2 && argument.compare(0, 2, "-s") == 0) {
        WriteSetting("Server", argument.c_str() + 2);
    }
}

std::string currentServer() {
    return ReadSetting("Server", "");
}

// The log gets one line per text; a peer's control characters must not make more.
std::string printable(const std::string &text) {
    std::string shown = text;
    for (char &c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return shown;
}

// Texts handed over by later starts, for the main window; those that come before it exists
// (while the first-run dialog is up, say) wait for it, a few at most.
struct HandedLinks {
    static constexpr size_t kMaxWaiting = 16;
    MainWindow *window = nullptr;
    std::vector<std::string> waiting;
};

void deliverLink(MainWindow &window, const std::string &text) {
    if (text.empty())
        LogMessage("Tarvel:Raise handed over");
    else
        LogMessage("Tarvel:Link handed over %s", printable(text).c_str());
    window.openLink(text);
}

void receiveLink(HandedLinks &links, const std::string &text) {
    if (links.window)
        deliverLink(*links.window, text);
    else if (links.waiting.size() < HandedLinks::kMaxWaiting)
        links.waiting.push_back(text);
}

void deliverWaitingLinks(HandedLinks &links) {
    auto waiting = std::move(links.waiting);
    links.waiting.clear();
    for (const auto &text : waiting) {
        if (links.window)
            deliverLink(*links.window, text);
    }
}

// A link that cannot be opened is named with the reason, and the start goes on without it.
std::string openableLink(const std::vector<std::string> &arguments) {
    const std::string link = LinkArgument(arguments);
    if (link.empty())
        return link;
    const GopherUrlParse parse = ParseGopherUrl(link);
    if (parse.ok)
        return link;
    ShowMessageBox(nullptr,
                   QStringLiteral("Cannot open %1\n\n%2")
                       .arg(DecodeDisplayText(link), QString::fromUtf8(parse.error)),
                   QMessageBox::Warning);
    return {};
}

} // namespace

std::string LinkArgument(const std::vector<std::string> &arguments) {
    for (const auto &argument : arguments)
        if (IsGopherUrl(argument))
            return argument;
    return {};
}

int RunTarvel(const std::vector<std::string> &arguments) {
    // Before anything reads or writes in the directory: it may belong to a running Tarvel.
    SingleInstance instance(QDir::currentPath());
    switch (instance.start(LinkArgument(arguments))) {
    case SingleInstance::Start::HandedOver:
        return 0;
    case SingleInstance::Start::Failed:
        std::fprintf(stderr, "%s\n", qPrintable(instance.problem()));
        return 1;
    case SingleInstance::Start::Unguarded:
    case SingleInstance::Start::Primary:
        if (!instance.problem().isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(instance.problem()));
        break;
    }
    HandedLinks links;
    instance.setReceiver([&links](const std::string &text) { receiveLink(links, text); });

    InitHelp();
    loggingEnabled = 0;
    activeConnectionSlots = 5;
    InstallTransferJobs();
    OpenProfile();
    for (const auto &argument : arguments)
        applyOption(argument);
    OpenActivityLog();
    LogMessage("Tarvel:Started");

    const std::string link = openableLink(arguments);
    if (currentServer().empty() && link.empty())
        ShowServerDialog(nullptr);
    if (currentServer().empty() && link.empty()) {
        ShowMessageBox(nullptr, QStringLiteral("You must enter a server name to use Tarvel"),
                       QMessageBox::Critical);
        return 0;
    }
    serverDirectory = currentServer().empty() ? -1 : ListedServerNumber(currentServer());
    if (serverDirectory >= 0)
        ::mkdir(std::to_string(serverDirectory.load()).c_str(), 0777);
    LogMessage("ServerDirectory = %ld", serverDirectory.load());
    LogMessage("Software Version = %s", kVersionText);
    LogMessage("Main:Creating main window");

    if (!QGuiApplication::primaryScreen()) {
        std::fprintf(stderr, "Tarvel: there is no screen to show the main window on\n");
        return 1;
    }
    auto main = std::make_unique<MainWindow>();
    mainFrame = main->handle();
    links.window = main.get();
    if (!link.empty())
        main->openLink(link);
    deliverWaitingLinks(links);
    QApplication::exec();
    instance.stopListening();
    links.window = nullptr;

    LogMessage("Main:Closing App");
    CloseProfile();
    // mainFrame keeps its handle: jobs still running read it without a lock, and once the
    // window is destroyed below every send to it returns at once anyway.
    main.reset(); // with it every menu and article window
    ShutdownHelp();
    CloseActivityLog();
    return 0;
}
