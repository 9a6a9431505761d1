#include "gopher/RequestText.h"

#include <array>

namespace {

constexpr std::string_view kRequestBreaks("\0\r\n", 3);

struct Part {
    std::string_view text;
    const char *refusal; // "%s" is the item's name
};

std::string withName(std::string_view format, std::string_view name) {
    std::string text(format);
    text.replace(text.find("%s"), 2, name);
    return text;
}

} // namespace

bool IsWholeRequestText(std::string_view text) {
    return text.find_first_of(kRequestBreaks) == std::string_view::npos;
}

std::string RequestRefusal(std::string_view selector, std::string_view query,
                           std::string_view name) {
    const std::array<Part, 2> parts = {{
        {selector, "Selector of %s holds a line break or NUL: not sent"},
        {query, "Search text for %s holds a line break or NUL: not sent"},
    }};
    for (const Part &part : parts)
        if (!IsWholeRequestText(part.text))
            return withName(part.refusal, name);
    return {};
}

std::string RequestRefusal(const GopherItem &item) {
    // The name as the status line would show it: the display string up to any NUL in it.
    return RequestRefusal(RequestSelector(item), {}, item.display());
}
