/*
 * Feeds ReadWebLink a table of selectors and checks, for each one, the kind of link it yields, the
 * exact refusal text and the address. The cases cover the list of schemes allowed, either case of
 * letters in a scheme, the characters an address may not hold, byte sequences that are not
 * well-formed UTF-8, and selectors without the "URL:" prefix. Refusals are compared as whole
 * strings, so a message changed in ReadWebLink must be changed here as well.
 */
#include "gopher/WebLink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected for a blank, a double or single quote, a backslash, an angle bracket, DEL, a C0 control
// or the C1 control NEL, while a no-break space passes as text.
constexpr const char *kUnsafe = "The web link's address holds a blank, a quote, a backslash, "
                                "\"<\", \">\" or a control character";
constexpr const char *kScheme =
    "Only http, https, ftp, mailto, gemini, gopher and gophers web links are opened";

// What each "h" selector asks for; the address is what follows "URL:" whatever the verdict.
TEST(WebLinkTest, OnlyAListOfSchemesWithPlainAddressesIsOpened) {
    // An empty refusal stands for an accepted link or for a selector that is no link at all. The
    // "URL:" prefix is matched case by case, so "url:" gives NotALink while "HTTPS" in the scheme
    // still passes.
    struct Case {
        std::string selector;
        WebLink::Kind kind;
        const char *refusal;
    };
    // clang-format off
    const Case cases[] = {
        {"URL:https://example.org/a?b=c#d", WebLink::Desktop, ""},
        {"/URL:http://example.org/", WebLink::Desktop, ""},
        {"URL:HTTPS://Example.ORG/", WebLink::Desktop, ""},
        {"URL:ftp://ftp.example.org/pub/", WebLink::Desktop, ""},
        {"URL:mailto:someone@example.org", WebLink::Desktop, ""},
        {"URL:gemini://gemini.example/", WebLink::Desktop, ""},
        {"URL:https://example.org/%7Ex%20y", WebLink::Desktop, ""},
        {"URL:https://ru.example/\xD0\x9A\xD0\xBE\xD1\x82", WebLink::Desktop, ""},
        {"URL:gopher://gopher.example:7070/0/a%20b", WebLink::Gopher, ""},
        {"URL:gopher://", WebLink::Refused, "The URL names no host"},
        {"URL:", WebLink::Refused, "The web link names no address"},
        {"URL:javascript:alert(1)", WebLink::Refused, kScheme},
        {"URL:file:///etc/passwd", WebLink::Refused, kScheme},
        {"URL:data:text/html,hi", WebLink::Refused, kScheme},
        {"URL:gophers://gopher.example/", WebLink::Gopher, ""},
        {"URL:example.org/page", WebLink::Refused, kScheme},
        {"URL:-https://example.org/", WebLink::Refused, kScheme},
        {"URL:https://example.org/a b", WebLink::Refused, kUnsafe},
        {"URL:https://example.org/\"q\"", WebLink::Refused, kUnsafe},
        {"URL:https://example.org/'q'", WebLink::Refused, kUnsafe},
        {"URL:https://example.org/a\\b", WebLink::Refused, kUnsafe},
        {"URL:https://example.org/<b>", WebLink::Refused, kUnsafe},
        {"URL:https://example.org/\x01", WebLink::Refused, kUnsafe},
        {"URL:https://example.org/\x7F", WebLink::Refused, kUnsafe},
        {"URL:https://example.org/\xC2\x85", WebLink::Refused, kUnsafe},  // NEL, a C1 control
        {"URL:https://example.org/\xC2\xA0", WebLink::Desktop, ""},      // no-break space: text
        {"URL:https://example.org/\x85", WebLink::Refused, "The web link's address is not UTF-8 text"},
        {"URL:https://example.org/\xC0\xAF", WebLink::Refused, "The web link's address is not UTF-8 text"},
        {"URL:https://example.org/\xED\xA0\x80", WebLink::Refused, "The web link's address is not UTF-8 text"},
        {"URL:https://example.org/\xE2\x82", WebLink::Refused, "The web link's address is not UTF-8 text"},
        {"URL:https://example.org/\xF0\x9F\x98\x80", WebLink::Desktop, ""},
        {"URL:https://example.org/\xF4\x90\x80\x80", WebLink::Refused, "The web link's address is not UTF-8 text"},
        {"URL:https://example.org/\xE0\x80\xAF", WebLink::Refused, "The web link's address is not UTF-8 text"},
        {"https://example.org/", WebLink::NotALink, ""},
        {"url:https://example.org/", WebLink::NotALink, ""},
        {"GET /", WebLink::NotALink, ""},
        {"", WebLink::NotALink, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        const WebLink link = ReadWebLink(c.selector);
        EXPECT_EQ(link.kind, c.kind) << c.selector;
        EXPECT_EQ(link.refusal, c.refusal) << c.selector;
        if (c.kind != WebLink::NotALink) {
            EXPECT_EQ(link.address, c.selector.substr(c.selector.find(':') + 1)) << c.selector;
        }
    }
    // A NUL is a control character too.
    EXPECT_EQ(ReadWebLink(std::string("URL:https://e.org/\0x", 20)).refusal, kUnsafe);
}

} // namespace
