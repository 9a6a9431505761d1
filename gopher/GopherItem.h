#pragma once

// The record of one menu item, shaped like the fields of a Gopher menu line, and its
// bookmark variant. Every part of the program takes an item's type, selector, host and
// port from here.
//
// The fields keep their historical widths (a display string of at most 255 bytes, a host
// of at most 79, ...), which decide what is shown and sent; the texts themselves share one
// small allocation (none for an empty record), so a menu of many thousand items stays small.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class GopherItem {
public:
    enum Field { Type, Display, Selector, Host, Port, Plus, CacheDir, FieldCount };

    // Bytes a field may hold, its terminating NUL included: a longer text is cut to one
    // byte less.
    static constexpr std::array<int, FieldCount> kWidth = {2, 256, 256, 80, 20, 10, 256};

    GopherItem();
    GopherItem(const GopherItem &other);
    GopherItem &operator=(const GopherItem &other);
    // A record moved from is left with every field empty.
    GopherItem(GopherItem &&other) noexcept;
    GopherItem &operator=(GopherItem &&other) noexcept;
    ~GopherItem() = default;

    const char *field(Field f) const { return text() + start_[f]; }
    std::string_view view(Field f) const;

    const char *type() const { return field(Type); }
    const char *display() const { return field(Display); }
    const char *selector() const { return field(Selector); }
    const char *host() const { return field(Host); }
    const char *port() const { return field(Port); }
    const char *plus() const { return field(Plus); }
    char typeChar() const { return *field(Type); }

    // Sets every field at once, each cut to its width; fields not given are empty.
    void assign(const std::array<std::string_view, FieldCount> &fields);
    void setField(Field f, std::string_view value);

    // Pointer id of the item type's icon (see ItemIconTable), 0 for none.
    int icon = 0;
    // Fetched over TLS: the item of a gophers:// link or server, or one that a menu fetched
    // over TLS lists on that menu's own host and port.
    bool tls = false;

    // The next record of the batch it was allocated in, null after the last one.
    GopherItem *next = nullptr;

protected:
    // The text of a record whose fields are all empty, a NUL for each: a batch of many
    // thousand records is allocated empty and needs no text of its own until it is filled.
    static constexpr char kEmptyFields[FieldCount] = {};

    const char *text() const { return text_ ? text_.get() : kEmptyFields; }
    void makeEmpty();

    // The fields, each NUL-terminated; null while every field is empty.
    std::unique_ptr<char[]> text_;
    // Where each field begins in the text; the last entry is the text's size.
    std::array<std::uint16_t, FieldCount + 1> start_;
};

// A bookmarked menu: the item plus the cache directory of the window it was set in.
class BookmarkItem : public GopherItem {
public:
    const char *cacheDir() const { return field(CacheDir); }
    BookmarkItem *nextBookmark() const { return static_cast<BookmarkItem *>(next); }
};

// The first `limit` bytes of `text`, or fewer where the limit would split a UTF-8
// character: that character goes whole, so that the rest still reads as UTF-8 and is not
// shown as Latin-1. Text that is no UTF-8 at the cut is cut at the limit as it stands.
std::string_view CutOnWholeCharacter(std::string_view text, std::size_t limit);

// The selector to send for an item. An empty selector field is stored as one blank, which
// must not reach a server: real menus point at other servers' roots with an empty
// selector, and a blank asks those servers for something else.
std::string_view RequestSelector(const GopherItem &item);
