#include "gopher/GopherItem.h"

#include <algorithm>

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
        total += std::min<std::size_t>(fields[f].size(), kWidth[f] - 1) + 1;
    std::string text;
    text.reserve(total);
    for (int f = 0; f < FieldCount; ++f) {
        start_[f] = static_cast<std::uint16_t>(text.size());
        text.append(fields[f].substr(0, kWidth[f] - 1));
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
