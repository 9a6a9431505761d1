#include "menuwin/Utf8LengthValidator.h"

#include <QStringView>

namespace {

// The UTF-16 units of the character that ends at `end`: two for a surrogate pair.
int unitsBefore(const QString &text, int end) {
    if (end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate())
        return 2;
    return 1;
}

} // namespace

Utf8LengthValidator::Utf8LengthValidator(int maxBytes, QObject *parent)
    : QValidator(parent)
    , maxBytes_(maxBytes) {}

QValidator::State Utf8LengthValidator::validate(QString &input, int &pos) const {
    for (QChar &c : input)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    qsizetype bytes = input.toUtf8().size();
    while (bytes > maxBytes_ && !input.isEmpty()) {
        // What was just put in ends at the cursor; with the cursor at the start, the end goes.
        const int end = pos > 0 ? pos : static_cast<int>(input.size());
        const int units = unitsBefore(input, end);
        bytes -= QStringView(input).mid(end - units, units).toUtf8().size();
        input.remove(end - units, units);
        if (pos > 0)
            pos -= units;
    }
    return Acceptable;
}
