/*
 * Tests the gopher URL code: ParseGopherUrl turns a URL into a GopherItem plus an optional search,
 * GopherUrlOf builds the URL back from an item, and ParseTypedGopherAddress accepts what a person
 * types without the scheme. Table-driven tests check each parsed field and the exact error text of
 * each rejected input. A round-trip test crosses every printable type character with awkward
 * selectors and three host forms, and requires that building and then parsing keeps type,
 * selector, host and port. A parsed item's display field is expected to equal the URL rebuilt from
 * its fields.
 */
#include "gopher/GopherUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the parse table: the URL, the four item fields it should yield and its search.
// hasSearch tells "no search" apart from an empty one, as the "/search?" row (true, "") against
// the "/search" row (false, "") shows.
struct Expected {
    const char *url;
    const char *type, *selector, *host, *port;
    bool hasSearch;
    const char *search;
};

// What each URL names. Besides the usual forms, the rows hold what other programs got
// wrong: a literal "%09" in a selector, "%25", the type left out, a trailing slash, the
// scheme and host in capitals, "?" outside a search.
TEST(GopherUrlTest, UrlsNameTheirItem) {
    // clang-format off
    const Expected cases[] = {
        {"gopher://gopher.example", "1", "", "gopher.example", "70", false, ""},
        {"gopher://gopher.example/", "1", "", "gopher.example", "70", false, ""},
        {"gopher://gopher.example/1", "1", "", "gopher.example", "70", false, ""},
        {"gopher://gopher.example:7070/0/docs/a.txt", "0", "/docs/a.txt", "gopher.example", "7070", false, ""},
        {"gopher://gopher.example:70/1/dir/", "1", "/dir/", "gopher.example", "70", false, ""},
        {"GOPHER://Gopher.EXAMPLE/0About", "0", "About", "gopher.example", "70", false, ""},
        {"gopher://h/0a%20b", "0", "a b", "h", "70", false, ""},
        {"gopher://h/0a%2509b", "0", "a%09b", "h", "70", false, ""},
        {"gopher://h/0100%25", "0", "100%", "h", "70", false, ""},
        {"gopher://h/0100%", "0", "100%", "h", "70", false, ""},
        {"gopher://h/0a%zzb", "0", "a%zzb", "h", "70", false, ""},
        {"gopher://h/0why?not#this", "0", "why?not#this", "h", "70", false, ""},
        {"gopher://h/0%C3%A9t%E9", "0", "\xC3\xA9t\xE9", "h", "70", false, ""},
        {"gopher://h/7/search%09two%20words", "7", "/search", "h", "70", true, "two words"},
        {"gopher://h/7/search%09words%09+", "7", "/search", "h", "70", true, "words"},
        {"gopher://h/7/search?two%20words", "7", "/search", "h", "70", true, "two words"},
        {"gopher://h/7/search", "7", "/search", "h", "70", false, ""},
        {"gopher://h/7/search?", "7", "/search", "h", "70", true, ""},
        {"gopher://h/1/menu?x", "1", "/menu?x", "h", "70", false, ""},
        {"gopher://[::1]:7070/1/x", "1", "/x", "::1", "7070", false, ""},
        {"gopher://[2001:db8::2]/", "1", "", "2001:db8::2", "70", false, ""},
        {"gopher://127.0.0.1:070/9/f.bin", "9", "/f.bin", "127.0.0.1", "70", false, ""},
        {"gopher://h/%690", "i", "0", "h", "70", false, ""},
        {"gopher://h/hURL:http://example.org/", "h", "URL:http://example.org/", "h", "70", false, ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        const GopherUrlParse parse = ParseGopherUrl(c.url);
        ASSERT_TRUE(parse.ok) << c.url << ": " << parse.error;
        const GopherItem &item = parse.url.item;
        // Fields are compared as text, so the port "070" in one row must come back normalised to
        // "70", and the host must come back lower-cased.
        EXPECT_EQ(item.view(GopherItem::Type), c.type) << c.url;
        EXPECT_EQ(item.view(GopherItem::Selector), c.selector) << c.url;
        EXPECT_EQ(item.view(GopherItem::Host), c.host) << c.url;
        EXPECT_EQ(item.view(GopherItem::Port), c.port) << c.url;
        EXPECT_EQ(parse.url.hasSearch, c.hasSearch) << c.url;
        EXPECT_EQ(parse.url.search, c.search) << c.url;
        // The display text is not the URL as given but the one GopherUrlOf builds from the parsed
        // fields, so a capitalised or padded URL shows in its rebuilt form.
        EXPECT_EQ(item.view(GopherItem::Display), GopherUrlOf(item)) << c.url;
    }
}

// Each rejected URL must fail with exactly this message, compared as a whole string, so rewording
// a message breaks this table.
TEST(GopherUrlTest, UrlsThatCannotBeOpenedSayWhy) {
    struct Case {
        std::string url;
        const char *error;
    };
    // An escaped "%09" in the host only reads as an invalid host, while a raw TAB or NUL gets its
    // own message. The NUL row passes the length 13 so that the string keeps the NUL and the bytes
    // after it.
    const Case cases[] = {
        {"http://h/", "Only gopher:// URLs can be opened"},
        {"gopher:/h/", "Only gopher:// URLs can be opened"},
        {"gopher://", "The URL names no host"},
        {"gopher://:70/", "The URL names no host"},
        {"gopher://h%09x/", "The URL's host is not valid"},
        {std::string("gopher://h\tx/"), "The URL's host holds a TAB, CR, LF or NUL"},
        {std::string("gopher://h\0x/", 13), "The URL's host holds a TAB, CR, LF or NUL"},
        {"gopher://user@h/", "The URL's host is not valid"},
        {"gopher://b\xC3\xA4r.example/", "The URL's host is not valid"},
        {"gopher://h:0/", "The URL's port is not a number from 1 to 65535"},
        {"gopher://h:65536/", "The URL's port is not a number from 1 to 65535"},
        {"gopher://h:7x/", "The URL's port is not a number from 1 to 65535"},
        {"gopher://[::1/", "The URL's IPv6 address has no closing \"]\""},
        {"gopher://[h]/", "The URL's IPv6 address is not valid"},
        {"gopher://[::1]x/", "The URL's host is not valid"},
        {"gopher://h/0a%0Db", "The URL's selector holds a TAB, CR, LF or NUL"},
        {"gopher://h/0a%0ab", "The URL's selector holds a TAB, CR, LF or NUL"},
        {"gopher://h/0a%00b", "The URL's selector holds a TAB, CR, LF or NUL"},
        {"gopher://h/7s%09a%0Ab", "The URL's search words hold a TAB, CR, LF or NUL"},
        {"gopher://h/7s?a%00", "The URL's search words hold a TAB, CR, LF or NUL"},
        {"gopher://h/%09x", "The URL's item type is not valid"},
        {"gopher://h/ x", "The URL's item type is not valid"},
        {"gopher://h/0" + std::string(256, 'a'), "The URL's selector is longer than 255 bytes"},
        {"gopher://" + std::string(80, 'a') + "/", "The URL's host is too long"},
    };
    for (const auto &c : cases) {
        const GopherUrlParse parse = ParseGopherUrl(c.url);
        EXPECT_FALSE(parse.ok) << c.url;
        EXPECT_EQ(parse.error, c.error) << c.url;
    }
    // Sets the boundary of the length rule: 255 selector bytes parse, while the 256-byte row above
    // fails, so the limit includes 255.
    EXPECT_TRUE(ParseGopherUrl("gopher://h/0" + std::string(255, 'a')).ok);
}

// Building a URL from an item and reading it back gives the same item, for every type a menu
// can list and for selectors that need escaping.
TEST(GopherUrlTest, AnItemsUrlReadsBackAsTheSameItem) {
    // Selectors that stress escaping: percent signs that must not read as escapes on the way back,
    // reserved URL characters, quotes, bytes that are not valid UTF-8, a URL-style selector and
    // one exactly at the 255-byte limit.
    const std::string selectors[] = {"",
                                     "/",
                                     "/a b/c d.txt",
                                     "100%",
                                     "%09literal",
                                     "%25",
                                     "what?x=1&y=2",
                                     "#top",
                                     "it's \"quoted\"",
                                     "\xC3\xA9t\xE9\xFF\x80",
                                     "URL:http://example.org/",
                                     std::string(255, '/')};
    // Fixed-width rows: 16 holds "gopher.example" with its terminator, and 6 holds any port text
    // up to "65535".
    const char hosts[][16] = {"gopher.example", "::1", "10.0.0.1"};
    const char ports[][6] = {"70", "7070", "1"};
    // All 94 printable ASCII type characters from '!' to '~', times 12 selectors and 3 host and
    // port pairs, gives 3384 round trips.
    for (char type = '!'; type <= '~'; ++type) {
        for (const auto &selector : selectors) {
            for (int i = 0; i < 3; ++i) {
                GopherItem item;
                // The string_view wraps the single loop character without needing a terminator.
                item.assign({std::string_view(&type, 1), "x", selector, hosts[i], ports[i]});
                const std::string url = GopherUrlOf(item);
                // A built URL must carry none of these characters bare, so it stays one token when
                // copied or pasted.
                EXPECT_EQ(url.find_first_of(" \"'<>\\^`{|}"), std::string::npos) << url;
                const GopherUrlParse back = ParseGopherUrl(url);
                ASSERT_TRUE(back.ok) << url << ": " << back.error;
                for (const auto field :
                     {GopherItem::Type, GopherItem::Selector, GopherItem::Host, GopherItem::Port})
                    EXPECT_EQ(back.url.item.view(field), item.view(field)) << url;
                // A URL built without search words must never read back as having a search, even
                // for type 7 or for selectors holding "?".
                EXPECT_FALSE(back.url.hasSearch) << url;
            }
        }
    }
    GopherItem search;
    search.assign({"7", "Find", "/find", "h", "70"});
    // Worked example: the search becomes "%09" then "a", space as %20, "b", % as %25, the TAB as
    // %09 and "?" as %3F, which gives the URL below.
    const std::string url = GopherUrlOf(search, "a b%\t?");
    EXPECT_EQ(url, "gopher://h/7/find%09a%20b%25%09%3F");
    // The search's own TAB would read as the start of a Gopher+ string: what follows it goes.
    EXPECT_EQ(ParseGopherUrl(url).url.search, "a b%");
    // A menu's empty selector is stored as one blank, which is never sent.
    GopherItem root;
    root.assign({"1", "Root", " ", "h", "70"});
    EXPECT_EQ(GopherUrlOf(root), "gopher://h/1");
}

TEST(GopherUrlTest, APersonMayTypeAServerNameOrAPathWithoutTheScheme) {
    const struct {
        const char *typed, *url;
    } cases[] = {
        {"gopher.example", "gopher://gopher.example/1"},
        {"  gopher.example:7070 \n", "gopher://gopher.example:7070/1"},
        {"gopher.example/0/a.txt", "gopher://gopher.example/0/a.txt"},
        {"[::1]:71/1/x", "gopher://[::1]:71/1/x"},
        {"Gopher://H/1", "gopher://h/1"},
    };
    for (const auto &c : cases) {
        const GopherUrlParse parse = ParseTypedGopherAddress(c.typed);
        ASSERT_TRUE(parse.ok) << c.typed << ": " << parse.error;
        EXPECT_EQ(GopherUrlOf(parse.url.item), c.url) << c.typed;
    }
    EXPECT_EQ(ParseTypedGopherAddress("https://example.org/").error,
              "Only gopher:// URLs can be opened");
    // Input of only blanks has its own message, not the one for a URL without a host.
    EXPECT_EQ(ParseTypedGopherAddress("  ").error, "Type a gopher:// URL or a server name");
    // A "://" inside the path is the selector's own.
    EXPECT_TRUE(ParseTypedGopherAddress("h/hURL:http://x/").ok);
}

} // namespace
