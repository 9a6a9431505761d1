#pragma once

// Holds an entry field to what will be kept of it. The profile keeps a value's bytes, not its
// characters, so a path field counts the bytes of its UTF-8; an extension field counts
// characters. Either way an edit that would go past the limit is refused as a whole, so the
// person sees at once that it did not fit and never loses a character silently (nor half
// of one). An edit that shortens a text that is already too long (a hand-edited profile) is
// let through, so such a text can always be mended.

#include <QValidator>

class QLineEdit;

class FieldLengthValidator : public QValidator {
public:
    enum class Unit { Utf8Bytes, Characters };

    FieldLengthValidator(QLineEdit *field, Unit unit, int limit);

    State validate(QString &input, int &position) const override;

    // The length of `text` in `unit`.
    static int lengthOf(const QString &text, Unit unit);

private:
    QLineEdit *field_;
    Unit unit_;
    int limit_;
};
