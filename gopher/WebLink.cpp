/*
 * Sorts the selector of an "h" item into not a link, a desktop link, a gopher link or a refusal.
 * ReadWebLink strips a "URL:" or "/URL:" prefix and checks every character of the rest with
 * characterRefusal, which decodes multi-byte UTF-8 through utf8Character and kUtf8Leads. It then
 * takes the lower-cased scheme from schemeOf, and gopher and gophers addresses must also pass
 * ParseGopherUrl. Every refusal goes through refused(), which keeps the address, while a selector
 * without a prefix gives the default NotALink.
 */
#include "gopher/WebLink.h"

#include "gopher/GopherUrl.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// The prefixes are matched case-sensitively, so a selector starting "url:" is NotALink.
constexpr std::array<std::string_view, 2> kPrefixes = {"URL:", "/URL:"};
constexpr std::array<std::string_view, 5> kDesktopSchemes = {"http", "https", "ftp", "mailto",
                                                             "gemini"};
constexpr std::array<std::string_view, 2> kGopherSchemes = {"gopher", "gophers"};
// Together with the checks for bytes up to a blank and for 0x7F in characterRefusal, this covers
// every ASCII character the header names.
constexpr std::string_view kForbiddenAscii = "\"'\\<>";

// The lead bytes of UTF-8 characters of two, three and four bytes: the bits of the code
// point they carry, and the smallest code point that may take that many bytes.
struct Utf8Lead {
    unsigned char first, last;
    std::size_t length;
    unsigned char bits;
    char32_t smallest;
};
// A lead byte from 0x80 to 0xC1 or from 0xF5 up falls in no range, and utf8Character then returns
// 0.
constexpr std::array<Utf8Lead, 3> kUtf8Leads = {{
    {0xC2, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF4, 4, 0x07, 0x10000},
}};

// The length of the UTF-8 character `text` starts with, 0 when it starts with none, and its
// code point.
std::size_t utf8Character(std::string_view text, char32_t &code) {
    // The text must not be empty, since byte 0 is read unchecked; characterRefusal calls this only
    // with i below the size.
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto kind = std::find_if(kUtf8Leads.begin(), kUtf8Leads.end(), [lead](const Utf8Lead &l) {
        return lead >= l.first && lead <= l.last;
    });
    if (kind == kUtf8Leads.end() || text.size() < kind->length)
        return 0;
    // Example: "é" is 0xC3 0xA9. 0xC3 & 0x1F gives 0x03, and (0x03 << 6) | 0x29 gives 0xE9. That
    // is at least 0x80, so the length is 2.
    code = lead & kind->bits;
    for (std::size_t i = 1; i < kind->length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates and code points past
    // 0x10FFFF all give 0.
    return code < kind->smallest || surrogate || code > 0x10FFFF ? 0 : kind->length;
}

// Why the address's characters cannot be handed on; empty when they can.
std::string_view characterRefusal(std::string_view address) {
    constexpr std::string_view kUnsafe =
        "The web link's address holds a blank, a quote, a backslash, \"<\", \">\" or a control "
        "character";
    for (std::size_t i = 0; i < address.size();) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (c < 0x80) {
            if (c <= ' ' || c == 0x7F || kForbiddenAscii.find(char(c)) != std::string_view::npos)
                return kUnsafe;
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = utf8Character(address.substr(i), code);
        if (length == 0)
            return "The web link's address is not UTF-8 text";
        // Only a two-byte sequence can decode this low, namely C2 80 to C2 9F.
        if (code <= 0x9F)
            return kUnsafe; // a C1 control character
        i += length;
    }
    return {};
}

// The scheme in lower case; empty when the address does not begin with one.
std::string schemeOf(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(address[0])))
        return {};
    std::string scheme;
    for (const char c : address.substr(0, colon)) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.')
            return {};
        scheme += static_cast<char>(std::tolower(u));
    }
    return scheme;
}

WebLink refused(std::string address, std::string_view why) {
    return {WebLink::Refused, std::move(address), std::string(why)};
}

} // namespace

WebLink ReadWebLink(std::string_view selector) {
    const auto prefix = std::find_if(kPrefixes.begin(), kPrefixes.end(), [&](std::string_view p) {
        return selector.substr(0, p.size()) == p;
    });
    if (prefix == kPrefixes.end())
        return {};
    // The address is kept exactly as sent, also when it is refused, so the refusal can show it.
    std::string address(selector.substr(prefix->size()));
    if (address.empty())
        return refused(std::move(address), "The web link names no address");
    if (const std::string_view why = characterRefusal(address); !why.empty())
        return refused(std::move(address), why);
    const std::string scheme = schemeOf(address);
    // An empty scheme matches neither list and falls through to the refusal below.
    if (std::find(kGopherSchemes.begin(), kGopherSchemes.end(), scheme) != kGopherSchemes.end()) {
        const GopherUrlParse parse = ParseGopherUrl(address);
        if (!parse.ok)
            return refused(std::move(address), parse.error);
        return {WebLink::Gopher, std::move(address), {}};
    }
    if (std::find(kDesktopSchemes.begin(), kDesktopSchemes.end(), scheme) == kDesktopSchemes.end())
        return refused(
            std::move(address),
            "Only http, https, ftp, mailto, gemini, gopher and gophers web links are opened");
    return {WebLink::Desktop, std::move(address), {}};
}
