#pragma once

// Keeps an entry field within a number of UTF-8 bytes, the unit in which what it holds is
// sent and stored. A field limited in characters would take more than is kept, and the
// rest would be cut silently; this one never holds more than is sent, so the person sees
// the whole of it. Control characters, which a paste can bring into a one-line field,
// become blanks there too, as they would on the way out.

#include <QValidator>

class Utf8LengthValidator : public QValidator {
public:
    explicit Utf8LengthValidator(int maxBytes, QObject *parent = nullptr);

    // Takes out the characters just before the cursor, the ones just typed or pasted, until
    // the text fits; never half a character. Always Acceptable.
    State validate(QString &input, int &pos) const override;

private:
    int maxBytes_;
};
