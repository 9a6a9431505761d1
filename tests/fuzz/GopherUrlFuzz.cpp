// Links as a person pastes them or another program hands them over. A link that is read names
// an item whose request cannot be cut short or doubled; the URL written for that item is
// plain printable ASCII and reads back as the same item with the same search words.

#include "tests/fuzz/FuzzSupport.h"

#include "gopher/GopherUrl.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool printableAscii(std::string_view text) {
    for (const char c : text)
        if (c <= ' ' || c > '~' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\')
            return false;
    return true;
}

void checkReadsBack(const GopherUrl &url) {
    const std::string written = GopherUrlOf(url.item, url.search);
    FUZZ_CHECK(printableAscii(written));
    const GopherUrlParse back = ParseGopherUrl(written);
    FUZZ_CHECK(back.ok);
    for (const auto field : {GopherItem::Type, GopherItem::Host, GopherItem::Port})
        FUZZ_CHECK(back.url.item.view(field) == url.item.view(field));
    // A selector of one blank is how the menus store an empty one; both send nothing.
    FUZZ_CHECK(RequestSelector(back.url.item) == RequestSelector(url.item));
    FUZZ_CHECK(back.url.search == url.search);
    FUZZ_CHECK(back.url.hasSearch == !url.search.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const GopherUrlParse &parse : {ParseGopherUrl(text), ParseTypedGopherAddress(text)}) {
        if (!parse.ok) {
            FUZZ_CHECK(!parse.error.empty());
            continue;
        }
        const GopherItem &item = parse.url.item;
        const std::string_view unsafe("\t\r\n\0", 4);
        FUZZ_CHECK(item.view(GopherItem::Selector).find_first_of(unsafe) == std::string::npos);
        FUZZ_CHECK(item.view(GopherItem::Host).find_first_of(unsafe) == std::string::npos);
        FUZZ_CHECK(parse.url.search.find_first_of(unsafe) == std::string::npos);
        FUZZ_CHECK(!item.view(GopherItem::Host).empty());
        const long port = std::strtol(item.port(), nullptr, 10);
        FUZZ_CHECK(port >= 1 && port <= 65535);
        checkReadsBack(parse.url);
    }
    return 0;
}
