/*
 * Asks about a server's certificate and records the answer in the question. The answer is set to
 * Cancel first. A changed certificate only gets a warning that shows both fingerprints. An unknown
 * one gets a box with two trust buttons and Cancel, and the button clicked chooses the answer.
 * Every certificate field goes through shown() before it is formatted into the text.
 */
#include "widgets/TrustDialog.h"

#include "platform/UiSeams.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// What a certificate says is the server's to choose: shown as plain text, control
// characters as blanks.
QString shown(const std::string &text) {
    // Invalid UTF-8 from the server is decoded with replacement characters rather than failing.
    QString s = QString::fromUtf8(text);
    // A newline or other control character in, say, a subject becomes a blank, so one field cannot
    // push fake lines into the text below it.
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return s;
}

QString firstUseText(const TrustQuestion &q) {
    const PeerCertificate &c = q.certificate;
    return QStringLiteral("%1 shows a certificate that no authority known to this system "
                          "vouches for. Compare its fingerprint with the one the server's "
                          "owner publishes before you trust it.\n\n"
                          "SHA-256 fingerprint: %2\nSubject: %3\nIssuer: %4\n"
                          "Valid from %5 to %6")
        .arg(shown(q.server), shown(c.sha256), shown(c.subject), shown(c.issuer),
             shown(c.notBefore), shown(c.notAfter));
}

QString changedText(const TrustQuestion &q) {
    return QStringLiteral("%1 shows a different certificate from the one you trusted before. "
                          "Nothing was sent to it.\n\nTrusted before: %2\nShown now: %3\n\n"
                          "If its owner has changed the certificate, remove the old one with "
                          "Forget certificate in File > Open connection..., then connect again.")
        .arg(shown(q.server), shown(q.keptFingerprint), shown(q.certificate.sha256));
}

} // namespace

void AnswerTrustQuestion(QWidget *owner, TrustQuestion &question) {
    // Set before anything is shown, so every path that ends without a trust click leaves Cancel,
    // including the changed case, Escape and closing the box.
    question.answer = TrustQuestion::Cancel;
    if (question.kind == TrustQuestion::Changed) {
        ShowMessageBox(owner, changedText(question), QMessageBox::Warning);
        return;
    }
    // Owned by the window, so that a window that closes takes its open box with it.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tarvel"), firstUseText(question),
                    QMessageBox::NoButton, owner);
    // The certificate fields are the server's to choose, so they are kept from being read as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    QPushButton *always = box.addButton(QStringLiteral("Trust &always"), QMessageBox::AcceptRole);
    QPushButton *once = box.addButton(QStringLiteral("Trust &this time"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both refuse, so the person must pick a trust button on purpose.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // clickedButton() is the Cancel button or null when the box was closed some other way, and
    // both leave the answer at Cancel.
    if (box.clickedButton() == always)
        question.answer = TrustQuestion::Always;
    else if (box.clickedButton() == once)
        question.answer = TrustQuestion::ThisTime;
}
