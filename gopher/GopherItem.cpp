#include "gopher/GopherItem.h"

#include <algorithm>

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
    if (text.size() <= limit || limit == 0 || !isContinuation(text[limit]))
        return text.substr(0, limit);
    // A character is at most four bytes, so its lead is at most three bytes before the cut.
    std::size_t lead = limit - 1;
    while (lead > 0 && limit - lead < 4 && isContinuation(text[lead]))
        --lead;
    const std::size_t length = sequenceLength(text[lead]);
    if (length <= limit - lead || lead + length > text.size())
        return text.substr(0, limit);
    for (std::size_t i = lead + 1; i < lead + length; ++i)
        if (!isContinuation(text[i]))
            return text.substr(0, limit);
    return text.substr(0, lead);
}

GopherItem::GopherItem() {
    assign({});
}

std::string_view GopherItem::view(Field f) const {
    const std::size_t end = f + 1 < FieldCount ? start_[f + 1] - 1 : text_.size() - 1;
    return std::string_view(text_).substr(start_[f], end - start_[f]);
}

void GopherItem::assign(const std::array<std::string_view, FieldCount> &fields) {
    std::size_t total = 0;
    for (int f = 0; f < FieldCount; ++f)
        total += CutOnWholeCharacter(fields[f], kWidth[f] - 1).size() + 1;
    std::string text;
    text.reserve(total);
    for (int f = 0; f < FieldCount; ++f) {
        start_[f] = static_cast<std::uint16_t>(text.size());
        text.append(CutOnWholeCharacter(fields[f], kWidth[f] - 1));
        text.push_back('\0');
    }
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
