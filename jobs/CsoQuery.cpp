#include "jobs/CsoQuery.h"

#include "gopher/ServerName.h"
#include "jobs/ArticleFetch.h"
#include "jobs/ReplyFile.h"
#include "jobs/SecureConnect.h"
#include "platform/Messages.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/SocketOps.h"

#include <cstdio>
#include <utility>

namespace {

// Inside double quotes a '"' would end the value early and a CR or LF would start a new
// command on the server; any other control character is no text anyone typed.
std::string quotedValue(std::string_view value) {
    std::string text(value);
    for (char &c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"')
            c = ' ';
    }
    return '"' + text + '"';
}

// The slot goes back on every path.
class Slot {
public:
    // The wait for a slot, the connect and every receive end once the dialog closes; a wait
    // ended that way holds no slot (-1).
    explicit Slot(const CloseFlag &closed)
        : index_(NetGetConnection(&closed)) {}
    ~Slot() {
        if (index_ >= 0)
            NetReleaseConnection(index_);
    }
    Slot(const Slot &) = delete;
    Slot &operator=(const Slot &) = delete;
    int index() const { return index_; }

private:
    int index_;
};

// Puts the reason a query failed on the first line of the view, above whatever of the reply
// it shows, so the view never reads as a whole answer.
void showFailure(const CsoQuery &query, const std::string &reason) {
    const std::string line = reason + "\n";
    SendMsg(query.resultsView, MLM_SETSEL, 0, 0);
    SendMsg(query.resultsView, MLM_INSERT, line.c_str(), line.size());
    SendMsg(query.resultsView, MLM_SETSEL, 0, 0);
}

// The reason for an exchange that did not end with its final line.
std::string exchangeFailure(const GopherItem &item, int result) {
    return ServerStatusText(result == kNoReply ? "No reply from %s" : "Reply from %s broken off",
                            item.host(), item.port());
}

// The three steps of the dialogue on an open connection: a greeting, the query, "quit".
// Each goes on only when the one before ended as a reply should; a server that fell silent
// or closed is not asked again, and the view says so.
void converse(const CsoQuery &query, int slot, const std::string &line, const std::string &file) {
    const GopherItem &item = *query.item;
    const int greeted = NetSendAndStore(slot, "\r\n", file.c_str());
    if (query.closed.isSet())
        return;
    if (greeted != 0) {
        showFailure(query, exchangeFailure(item, greeted));
        return;
    }
    const int answered = NetSendAndStore(slot, line.c_str(), file.c_str());
    if (query.closed.isSet())
        return;
    // What came is shown, also from a reply that broke off, under the reason.
    if (answered != kNoReply)
        PopulateTextView(query.resultsView, file, kPhoneBookMode);
    if (answered != 0) {
        showFailure(query, exchangeFailure(item, answered));
        return;
    }
    if (!query.closed.isSet())
        NetSendAndStore(slot, "quit\r\n", file.c_str());
}

// Opens the connection and holds the dialogue; a connection that cannot be opened is
// named in the view.
void ask(const CsoQuery &query, int slot, const std::string &line, const std::string &file) {
    const GopherItem &item = *query.item;
    std::string failure;
    const int opened = OpenServerConnection(slot, item.host(), item.port(), item.tls,
                                            query.resultsView, query.closed, failure);
    if (query.closed.isSet())
        return;
    if (opened != 0)
        showFailure(query, failure);
    else
        converse(query, slot, line, file);
}

} // namespace

std::string BuildCsoQueryLine(std::string_view name, std::string_view phone,
                              std::string_view address, std::string_view email) {
    std::string line = "query";
    const std::pair<const char *, std::string_view> terms[] = {
        {" Name=", name}, {" Phone=", phone}, {" Address=", address}, {" EMail=", email}};
    for (const auto &[key, value] : terms)
        if (!value.empty())
            line += key + quotedValue(value);
    if (line.size() > 5)
        line += "\r\n";
    return line;
}

void RunCsoQuery(std::shared_ptr<CsoQuery> query) {
    const std::string line =
        BuildCsoQueryLine(query->name, query->phone, query->address, query->email);
    const std::string file = UniqueReplyFile("cso");
    if (file.empty() && !query->closed.isSet())
        showFailure(*query, "The reply could not be stored: the current directory is not writable");
    if (!file.empty() && !query->closed.isSet()) {
        Slot slot(query->closed);
        if (slot.index() >= 0 && !query->closed.isSet())
            ask(*query, slot.index(), line, file);
    }
    if (!file.empty())
        std::remove(file.c_str());
    query->busy = 0;
}
