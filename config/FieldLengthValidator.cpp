/*
 * Measures an edit in the field's unit and accepts it when it fits the limit or is shorter than
 * the current text.
 */
#include "config/FieldLengthValidator.h"

#include <QLineEdit>

FieldLengthValidator::FieldLengthValidator(QLineEdit *field, Unit unit, int limit)
    : QValidator(field)
    , field_(field)
    , unit_(unit)
    , limit_(limit) {}

QValidator::State FieldLengthValidator::validate(QString &input, int &) const {
    const int length = lengthOf(input, unit_);
    // Limit 4, stored text of 6 characters: deleting one gives 5, accepted because 5 < 6.
    if (length <= limit_ || length < lengthOf(field_->text(), unit_))
        return Acceptable;
    return Invalid;
}

int FieldLengthValidator::lengthOf(const QString &text, Unit unit) {
    if (unit == Unit::Utf8Bytes)
        return int(text.toUtf8().size());
    return int(text.toUcs4().size());
}
