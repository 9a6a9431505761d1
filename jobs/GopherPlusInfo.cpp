#include "jobs/GopherPlusInfo.h"

#include "gopher/RequestText.h"
#include "jobs/ArticleFetch.h"
#include "jobs/ReplyFile.h"
#include "jobs/SecureConnect.h"
#include "platform/FileRemovedOnThrow.h"
#include "platform/Messages.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/SocketOps.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

void showText(const WindowHandle &view, const std::string &text) {
    const MsgResult length = SendMsg(view, MLM_QUERYTEXTLENGTH);
    SendMsg(view, MLM_DELETE, 0, length);
    SendMsg(view, MLM_INSERT, text.data(), text.size());
}

// Fetches the reply into `file`; false when the dialog closed meanwhile.
bool fetch(const GopherPlusRequest &request, const std::string &file) {
    // The wait for a slot, the connect and every receive end once the dialog closes.
    const HeldSlot held(NetGetConnection(&request.closed));
    const int slot = held.index();
    if (slot < 0)
        return false;
    const GopherItem &item = *request.item;
    std::string failure; // the view keeps its loading text: Gopher+ information is optional
    if (!request.closed.isSet() &&
        OpenServerConnection(slot, item.host(), item.port(), item.tls, request.view, request.closed,
                             failure) == 0 &&
        !request.closed.isSet()) {
        const std::string line = std::string(RequestSelector(item)) + "\t!";
        // The view takes no progress texts: it keeps the loading text meanwhile.
        NetFetchText(request.view, slot, line.c_str(), file.c_str());
    }
    return !request.closed.isSet();
}

} // namespace

void FetchGopherPlusInfo(std::shared_ptr<GopherPlusRequest> request) {
    // The dialog has no status line: its view says why nothing was asked.
    if (const std::string refusal = RequestRefusal(*request->item); !refusal.empty()) {
        showText(request->view, refusal);
        request->busy = 0;
        return;
    }
    showText(request->view, kGopherPlusLoadingText);
    const std::string file = UniqueReplyFile("info");
    const FileRemovedOnThrow removed(file);
    if (!file.empty()) {
        if (fetch(*request, file)) {
            // No connection or no reply leaves the file as it was made, empty, and the view
            // as empty: there is no reply to show, not even its line end.
            std::error_code error;
            if (std::filesystem::file_size(file, error) == 0)
                std::remove(file.c_str());
            PopulateTextView(request->view, file, kAttributeListingMode);
        }
        std::remove(file.c_str());
    }
    request->busy = 0;
}
