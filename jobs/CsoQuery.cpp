#include "jobs/CsoQuery.h"

#include "jobs/ArticleFetch.h"
#include "jobs/ReplyFile.h"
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

// The three steps of the dialogue on an open connection: a greeting, the query, "quit".
// Each goes on only when the one before ended as a reply should; a server that fell silent
// or closed is not asked again.
void converse(const CsoQuery &query, int slot, const std::string &line, const std::string &file) {
    if (NetSendAndStore(slot, "\r\n", file.c_str()) < 0 || query.closed.isSet())
        return;
    const int answered = NetSendAndStore(slot, line.c_str(), file.c_str());
    if (query.closed.isSet())
        return;
    // What came is shown, also from a reply that broke off.
    PopulateTextView(query.resultsView, file, kPhoneBookMode);
    if (answered == 0 && !query.closed.isSet())
        NetSendAndStore(slot, "quit\r\n", file.c_str());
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
    if (!file.empty() && !query->closed.isSet()) {
        Slot slot(query->closed);
        const GopherItem &item = *query->item;
        if (slot.index() >= 0 && !query->closed.isSet() &&
            NetOpenConnection(slot.index(), PortFromText(item.port()), item.host()) == 0 &&
            !query->closed.isSet())
            converse(*query, slot.index(), line, file);
    }
    if (!file.empty())
        std::remove(file.c_str());
    query->busy = 0;
}
