/*
 * Keeps a menu record's seven fields as NUL-terminated texts packed into one heap block. start_
 * holds each field's offset and, in its last entry, the block's size; a record without a block
 * reads its fields from the shared kEmptyFields. assign cuts each field with CutOnWholeCharacter
 * and packs the block, and setField rebuilds the whole block through assign. Copying duplicates
 * the block, while moving hands it over and resets the source to the empty offsets.
 */
#include "gopher/GopherItem.h"

#include <algorithm>
#include <cstring>

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes of the UTF-8 character that `lead` begins; 0 for a byte that begins none.
std::size_t sequenceLength(char lead) {
    const auto c = static_cast<unsigned char>(lead);
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

} // namespace

std::string_view CutOnWholeCharacter(std::string_view text, std::size_t limit) {
    // When the text fits, or the byte at the cut begins a character, the plain cut splits nothing.
    if (text.size() <= limit || limit == 0 || !isContinuation(text[limit]))
        return text.substr(0, limit);
    // A character is at most four bytes, so its lead is at most three bytes before the cut.
    std::size_t lead = limit - 1;
    while (lead > 0 && limit - lead < 4 && isContinuation(text[lead]))
        --lead;
    const std::size_t length = sequenceLength(text[lead]);
    // Example: "aé" is 61 C3 A9 and the limit is 2. The lead is at 1 with length 2, which crosses
    // the cut, so "a" comes back. A character that ends before the cut, or one that the text
    // itself breaks off, counts as no split.
    if (length <= limit - lead || lead + length > text.size())
        return text.substr(0, limit);
    for (std::size_t i = lead + 1; i < lead + length; ++i)
        if (!isContinuation(text[i]))
            return text.substr(0, limit);
    return text.substr(0, lead);
}

GopherItem::GopherItem() {
    makeEmpty();
}

GopherItem::GopherItem(const GopherItem &other)
    : icon(other.icon)
    , tls(other.tls)
    , next(other.next)
    , start_(other.start_) {
    if (other.text_) {
        text_ = std::make_unique_for_overwrite<char[]>(start_[FieldCount]);
        std::memcpy(text_.get(), other.text_.get(), start_[FieldCount]);
    }
}

GopherItem &GopherItem::operator=(const GopherItem &other) {
    if (this != &other)
        *this = GopherItem(other);
    return *this;
}

GopherItem::GopherItem(GopherItem &&other) noexcept
    : icon(other.icon)
    , tls(other.tls)
    , next(other.next)
    , text_(std::move(other.text_))
    , start_(other.start_) {
    other.makeEmpty();
}

GopherItem &GopherItem::operator=(GopherItem &&other) noexcept {
    if (this != &other) {
        icon = other.icon;
        tls = other.tls;
        next = other.next;
        text_ = std::move(other.text_);
        start_ = other.start_;
        other.makeEmpty();
    }
    return *this;
}

void GopherItem::makeEmpty() {
    text_.reset();
    // Offsets 0 to 7 make each field a single NUL of kEmptyFields, so view gives length 0 for
    // every field.
    for (int f = 0; f <= FieldCount; ++f)
        start_[f] = static_cast<std::uint16_t>(f);
}

std::string_view GopherItem::view(Field f) const {
    return std::string_view(text() + start_[f], start_[f + 1] - start_[f] - 1);
}

void GopherItem::assign(const std::array<std::string_view, FieldCount> &fields) {
    std::array<std::string_view, FieldCount> cut;
    std::size_t total = 0;
    for (int f = 0; f < FieldCount; ++f) {
        // One byte below the width leaves room for the NUL, so a host keeps at most 79 bytes. The
        // widths sum to 880, so every offset fits in uint16_t.
        cut[f] = CutOnWholeCharacter(fields[f], kWidth[f] - 1);
        total += cut[f].size() + 1;
    }
    auto text = std::make_unique_for_overwrite<char[]>(total);
    std::size_t at = 0;
    for (int f = 0; f < FieldCount; ++f) {
        start_[f] = static_cast<std::uint16_t>(at);
        if (!cut[f].empty())
            std::memcpy(text.get() + at, cut[f].data(), cut[f].size());
        at += cut[f].size();
        text[at++] = '\0';
    }
    start_[FieldCount] = static_cast<std::uint16_t>(at);
    text_ = std::move(text);
}

void GopherItem::setField(Field f, std::string_view value) {
    std::array<std::string, FieldCount> copies;
    std::array<std::string_view, FieldCount> fields;
    for (int i = 0; i < FieldCount; ++i) {
        copies[i] = i == f ? std::string(value) : std::string(view(Field(i)));
        fields[i] = copies[i];
    }
    assign(fields);
}

std::string_view RequestSelector(const GopherItem &item) {
    const std::string_view selector = item.view(GopherItem::Selector);
    return selector == " " ? std::string_view() : selector;
}
