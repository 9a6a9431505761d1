#pragma once

// The person's say on a server's TLS certificate that no authority vouches for: its
// fingerprint, subject, issuer and dates, and "Trust always", "Trust this time" or "Cancel".
// A certificate that differs from the one trusted before is only shown, beside the old one,
// and refused.

#include "jobs/SecureConnect.h"

class QWidget;

// Shows the question in a box owned by `owner` and sets its answer; returns once the person
// has answered, or the owner has closed the box (Cancel).
void AnswerTrustQuestion(QWidget *owner, TrustQuestion &question);
