#include "gopher/ItemUrl.h"

#include "gopher/GopherUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

GopherItem itemOf(std::string type, std::string selector, std::string host, std::string port) {
    GopherItem item;
    item.assign({type, "Shown", selector, host, port});
    return item;
}

// The URL a person copies leads back to the very item: every type, and selectors with
// blanks, "%", "?", "#", a TAB's "%09" and bytes over 127, all written as plain ASCII.
TEST(ItemUrlTest, AnItemsUrlReadsBackToTheSameItem) {
    const std::string selectors[] = {
        "", "/a b/c.txt", "100%", "why?not#this", "a%09b", "\xC3\xA9t\xE9\xFF", "~user/x;y=z",
    };
    for (const char type : std::string("0123456789gIT:;<sh+7")) {
        for (const std::string &selector : selectors) {
            const GopherItem item =
                itemOf(std::string(1, type), selector, "Gopher.Example", "7070");
            const std::string url = ItemUrl(item);
            ASSERT_FALSE(url.empty()) << type << selector;
            for (const char c : url)
                EXPECT_TRUE(c > ' ' && c < 127) << url;
            const GopherUrlParse parse = ParseGopherUrl(url);
            ASSERT_TRUE(parse.ok) << url;
            EXPECT_EQ(parse.url.item.typeChar(), type) << url;
            EXPECT_EQ(parse.url.item.view(GopherItem::Selector), selector) << url;
            EXPECT_EQ(parse.url.item.view(GopherItem::Host), "gopher.example") << url;
            EXPECT_EQ(parse.url.item.view(GopherItem::Port), "7070") << url;
            EXPECT_FALSE(parse.url.hasSearch) << url;
        }
    }
    EXPECT_EQ(ItemUrl(itemOf("1", "/x", "h", "70")), "gopher://h/1/x");
    EXPECT_EQ(ItemUrl(itemOf("1", "/x", "h", "")), "gopher://h/1/x");
    EXPECT_EQ(ItemUrl(itemOf("0", "/x", "::1", "7070")), "gopher://[::1]:7070/0/x");
}

// Nothing to copy where no URL leads to the item: information lines, items without a host,
// and hosts or ports that would make a URL of another item, or of none.
TEST(ItemUrlTest, ItemsNoUrlLeadsToHaveNone) {
    const GopherItem none[] = {
        itemOf("i", "", "error.host", "1"),   itemOf("i", "/x", "h", "70"),
        itemOf("0", "/x", "", "70"),          itemOf("", "/x", "h", "70"),
        itemOf("0", "/x", "h/1/other", "70"), itemOf("0", "/x", "h:71", "70"),
        itemOf("0", "/x", "h x", "70"),       itemOf("0", "/x", "<b>h</b>", "70"),
        itemOf("0", "/x", "h\xC3\xA9", "70"), itemOf("0", "/x", "h", "seventy"),
        itemOf("0", "/x", "h", "0"),          itemOf("0", "/x", "h", "70000"),
        itemOf("0", "a\tb", "h", "70"),       itemOf("0", "a\r\nb", "h", "70"),
    };
    for (const GopherItem &item : none)
        EXPECT_EQ(ItemUrl(item), "")
            << item.type() << " " << item.selector() << " " << item.host() << ":" << item.port();
}

} // namespace
