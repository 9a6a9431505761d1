#include "jobs/ArticleFetch.h"

#include "gopher/CacheTree.h"
#include "gopher/MenuLine.h"
#include "gopher/RequestText.h"
#include "gopher/ServerName.h"
#include "jobs/SecureConnect.h"
#include "jobs/ViewLineReader.h"
#include "platform/ActivityLog.h"
#include "platform/FileRemovedOnThrow.h"
#include "platform/Messages.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/SocketOps.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Text reaches the view in chunks of a little over this size. Every insert is a round trip
// to the window thread, so chunks are large; each still goes into the view in a few
// milliseconds, and the view shows the document from its first chunk on.
constexpr std::size_t kFlushThreshold = 256 * 1024;

void status(const WindowHandle &window, const char *text) {
    SendMsg(window, UM_STATUS, text);
}

} // namespace

void PopulateTextView(const WindowHandle &view, const std::string &fileName, int mode) {
    LogMessage("Filename=%s", fileName.c_str());
    const MsgResult length = SendMsg(view, MLM_QUERYTEXTLENGTH);
    SendMsg(view, MLM_DELETE, 0, length);
    SendMsg(view, MLM_DISABLEREFRESH);

    if (FILE *file = std::fopen(fileName.c_str(), "r")) {
        const auto insert = [&](const std::string &text) {
            SendMsg(view, MLM_INSERT, text.data(), text.size());
        };
        std::string text;
        text.reserve(kFlushThreshold + kLongestViewLine + 2);
        TextLineTransform transform(mode);
        ViewLineReader reader(file);
        ViewLineReader::Piece piece;
        while (reader.next(piece)) {
            transform.append(text, piece.text, piece.first, piece.broken);
            if (text.size() > kFlushThreshold) {
                insert(text);
                text.clear();
                // A closed window's view takes nothing more: stop reading.
                if (!view.isAlive())
                    break;
            }
        }
        text += "\r\n";
        insert(text);
        std::fclose(file);
    }

    SendMsg(view, MLM_SETSEL, 0, 0);
    SendMsg(view, MLM_ENABLEREFRESH);
}

namespace {

// What the fetch of an article came to; `failure` is the status text of a fetch the server
// did not answer.
struct ArticleAttempt {
    std::string failure;
    bool brokenOff = false;
    bool stored = false; // the file may have been written
};

ArticleAttempt fetchArticleFile(int slot, const DocumentState &doc) {
    ArticleAttempt a;
    if (OpenServerConnection(slot, doc.item.host(), doc.item.port(), doc.item.tls, doc.window,
                             doc.closed, a.failure) != 0 ||
        doc.closed.isSet())
        return a;
    // Made by the file stored in it: a failed connect leaves no empty directory behind.
    EnsureCacheDirectoryOf(doc.articleFile);
    status(doc.window, "Loading article...");
    a.stored = true;
    // A job that ends on an exception leaves no part of the article to pass for the whole.
    const FileRemovedOnThrow removed(doc.articleFile);
    const int fetched = NetFetchText(
        doc.window, slot, std::string(RequestSelector(doc.item)).c_str(), doc.articleFile.c_str());
    if (fetched == kNoReply)
        a.failure = ServerStatusText("No reply from %s", doc.item.host(), doc.item.port());
    a.brokenOff = fetched == kReplyCut;
    return a;
}

} // namespace

void FetchArticle(std::shared_ptr<DocumentState> state) {
    const DocumentState &doc = *state;
    const auto setTitle = [&] { SendMsg(doc.window, WM_SETWINDOWTEXT, doc.item.display()); };
    setTitle();

    // Existence only: a cached article is shown again without any traffic. A window closed
    // before the job got here wants nothing fetched.
    ArticleAttempt attempt;
    if (::access(doc.articleFile.c_str(), F_OK) != 0 && !doc.closed.isSet() &&
        doc.window.isAlive()) {
        // Shown as the view's content, as a failure to connect is.
        if (const std::string refusal = RequestRefusal(doc.item); !refusal.empty()) {
            status(doc.window, refusal.c_str());
            return;
        }
        status(doc.window,
               ServerStatusText("Connecting to %s...", doc.item.host(), doc.item.port()).c_str());
        // A job that ends on an exception does not keep its slot.
        if (HeldSlot slot(NetGetConnection(&doc.closed)); slot.index() >= 0) {
            if (!doc.closed.isSet())
                attempt = fetchArticleFile(slot.index(), doc);
        }
        if (doc.closed.isSet()) {
            // The close may have deleted the file already; it must not come back.
            if (attempt.stored)
                std::remove(doc.articleFile.c_str());
            return;
        }
        if (!attempt.failure.empty()) {
            // The view shows the status text as its content: the failure stays in sight.
            status(doc.window, attempt.failure.c_str());
            return;
        }
        if (attempt.brokenOff)
            *state->cutShort = true;
        status(doc.window, "");
        // Status texts from a job are held back and shown a little later. The window shows a
        // status text as the whole content of its view, so the last one must be shown before
        // the view is filled or it would wipe out the document: any message to the window
        // shows the waiting text first, and the title is a harmless one to send again.
        setTitle();
    }
    if (doc.closed.isSet()) {
        // The window may have gone before it could see that its file is only a part.
        if (*doc.cutShort)
            std::remove(doc.articleFile.c_str());
        return;
    }

    PopulateTextView(doc.view, doc.articleFile, kPlainTextMode);
    if (attempt.brokenOff) {
        // The view holds what came; a status text would replace it, so the title says it.
        const std::string title =
            std::string(doc.item.display()) + " - " +
            ServerStatusText("Reply from %s broken off", doc.item.host(), doc.item.port());
        SendMsg(doc.window, WM_SETWINDOWTEXT, title.c_str());
    }
    SendMsg(doc.view, MLM_SETFOCUS);
}
