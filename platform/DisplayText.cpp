#include "platform/DisplayText.h"

#include <QStringDecoder>

#include <algorithm>

QString DecodeDisplayText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString DecodeDocumentText(std::string_view bytes) {
    // Most documents are valid UTF-8 (ASCII included) as a whole; only the others are taken
    // apart line by line.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    text.clear();
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size() - 1) + 1;
        text += DecodeDisplayText(bytes.substr(0, end));
        bytes.remove_prefix(end);
    }
    return text;
}
