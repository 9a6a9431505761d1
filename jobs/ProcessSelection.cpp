#include "jobs/ProcessSelection.h"

#include "gopher/RequestText.h"
#include "gopher/WebLink.h"
#include "jobs/MenuJob.h"
#include "platform/ActivityLog.h"
#include "platform/DisplayText.h"
#include "platform/Job.h"
#include "platform/Messages.h"
#include "platform/Messaging.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <tuple>

TransferJobs transferJobs;

namespace {

enum class Action {
    Send, // send the window `message`, with the display string where the message carries one
    Bell, // Beep(100, 100): the type is one the program cannot use
    Job,  // fill fileExtension from `extensionKey` when the row has one, then start `job`
    Web,  // a web link opens (see WebLink.h); any other item gets the box kWwwRefusal
};
using enum Action;

// A row's message, sent to the window that chose the item.
using MessageSender = void (*)(const WindowHandle &window, const GopherItem &item);

template <auto message>
void sendMessage(const WindowHandle &window, const GopherItem &item) {
    if constexpr (std::tuple_size_v<typename decltype(message)::ParamTypes> == 1)
        SendMsg(window, message, item.display());
    else
        SendMsg(window, message);
}

struct Row {
    char type;
    bool request; // the action sends the item's selector to its server
    Action action;
    MessageSender message;               // Send rows
    const char *extensionKey;            // Job rows that save a file: the profile key...
    const char *extensionDefault;        // ... and the extension when the key is absent
    TransferJobEntry TransferJobs::*job; // Job rows
};

constexpr const char *kWwwRefusal = "WWW Servers are not supported in this release";
constexpr const char *kOpeningInBrowser = "Opening %1 in the web browser";
constexpr const char *kBrowserNotStarted = "No web browser could be started for %1";

using J = TransferJobs;

// One row per Gopher and Gopher+ type the program knows. Every other type, informational
// lines of type i included, does nothing.
// clang-format off
constexpr auto kSelectionTable = std::to_array<Row>({
    // type request action message                          extension key   default  job
    {'0', true,  Send,     &sendMessage<UM_OPENTEXT>,       nullptr,        nullptr, nullptr},
    {'1', true,  Send,     &sendMessage<UM_OPENCHILDMENU>,  nullptr,        nullptr, nullptr},
    {'2', false, Send,     &sendMessage<UM_CSOSEARCH>,      nullptr,        nullptr, nullptr},
    {'3', false, Bell,     nullptr,                         nullptr,        nullptr, nullptr},
    {'4', true,  Job,      nullptr,                         "FileMacBin",   ".HQX",  &J::fetchBinary},
    {'5', true,  Job,      nullptr,                         "FileDosBin",   ".ZIP",  &J::fetchBinary},
    {'6', true,  Job,      nullptr,                         "FileUUENCODE", ".UUE",  &J::fetchUuencoded},
    {'7', true,  Send,     &sendMessage<UM_INDEXSEARCH>,    nullptr,        nullptr, nullptr},
    {'8', false, Job,      nullptr,                         nullptr,        nullptr, &J::startTelnet},
    {'9', true,  Job,      nullptr,                         "FileBinary",   ".BIN",  &J::fetchBinary},
    {'g', true,  Job,      nullptr,                         "FileImage",    ".GIF",  &J::viewImage},
    {'I', true,  Job,      nullptr,                         "FileImage",    ".GIF",  &J::viewImage},
    {':', true,  Job,      nullptr,                         "FileImage",    ".GIF",  &J::viewImage},
    {';', true,  Job,      nullptr,                         "FileVideo",    ".AVI",  &J::viewVideo},
    {'<', true,  Job,      nullptr,                         "FileSound",    ".WAV",  &J::playSound},
    {'s', true,  Job,      nullptr,                         "FileSound",    ".WAV",  &J::playSound},
    {'+', false, Bell,     nullptr,                         nullptr,        nullptr, nullptr},
    {'h', false, Web,      nullptr,                         nullptr,        nullptr, nullptr},
    {'T', false, Job,      nullptr,                         nullptr,        nullptr, &J::startTn3270},
});
// clang-format on

const Row *findRow(char type) {
    auto row = std::find_if(kSelectionTable.begin(), kSelectionTable.end(),
                            [type](const Row &r) { return r.type == type; });
    return row == kSelectionTable.end() ? nullptr : &*row;
}

void startJob(const Row &row, const std::shared_ptr<const GopherItem> &item,
              const std::shared_ptr<MenuWindowState> &state) {
    if (row.extensionKey)
        state->fileExtension = ReadSetting(row.extensionKey, row.extensionDefault);
    TransferJobEntry entry = transferJobs.*row.job;
    if (!entry)
        return;
    // The job gets the extension as it is now; the window's field belongs to the next
    // selection from here on.
    auto job = std::make_shared<const TransferJob>(TransferJob{item, state->fileExtension, state});
    // A thread that cannot be started leaves nothing to undo: the user may choose again.
    StartJob(entry, kJobStackSize, std::move(job), StatusLineFailureReport(state->client));
}

// A box of the main window's, whichever window happens to be active.
void showBox(const QString &text) {
    ShowMessageBox(MainWindowWidget(), text, QMessageBox::NoIcon);
}

// An address as a box shows it: control characters, which would show as nothing or break
// the line, are written as %XX.
QString shownAddress(const std::string &address) {
    QString shown;
    for (const QChar c : DecodeDisplayText(address)) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            shown += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

void refuseWebLink(const std::string &address, const std::string &why) {
    showBox(QString::fromUtf8(why) + QStringLiteral(":\n\n") + shownAddress(address));
}

// An address the checks let through reads as UTF-8, so the status line shows it as it is.
void openInBrowser(const std::string &address, const MenuWindowState &state) {
    const QUrl url(QString::fromUtf8(address), QUrl::StrictMode);
    if (!url.isValid()) {
        refuseWebLink(address, "The web link's address is not a valid URL");
        return;
    }
    const QString text = QString::fromUtf8(address);
    if (!OpenInDesktop(url)) {
        showBox(QString::fromLatin1(kBrowserNotStarted).arg(text));
        return;
    }
    ReportStatus(state, QString::fromLatin1(kOpeningInBrowser).arg(text).toUtf8().constData());
}

void openWebLink(const GopherItem &item, const MenuWindowState &state) {
    const WebLink link = ReadWebLink(item.view(GopherItem::Selector));
    switch (link.kind) {
    case WebLink::NotALink:
        showBox(QString::fromUtf8(kWwwRefusal));
        break;
    case WebLink::Refused:
        refuseWebLink(link.address, link.refusal);
        break;
    case WebLink::Desktop:
        openInBrowser(link.address, state);
        break;
    case WebLink::Gopher:
        // Opened by the window, which has the work area to open it in.
        SendMsg(state.client, UM_OPENLINK, link.address.c_str());
        break;
    }
}

} // namespace

void ProcessSelection(const std::shared_ptr<const GopherItem> &item,
                      const std::shared_ptr<MenuWindowState> &state) {
    if (!item || !state)
        return;
    state->fileExtension.clear();
    LogMessage("ProcessSelection:%s", item->display());
    const Row *row = findRow(item->typeChar());
    if (!row)
        return;
    // Refused here, before a window or dialog opens for a request that would not be sent.
    if (const std::string refusal = RequestRefusal(*item); row->request && !refusal.empty()) {
        ReportStatus(*state, refusal.c_str());
        return;
    }
    switch (row->action) {
    case Send:
        row->message(state->client, *item);
        break;
    case Bell:
        Beep(100, 100);
        break;
    case Job:
        startJob(*row, item, state);
        break;
    case Web:
        openWebLink(*item, *state);
        break;
    }
}
