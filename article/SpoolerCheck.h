#pragma once

// Before printing asks the print spooler anything, it finds out whether the spooler answers
// at all. The printing back end waits for the spooler on the window thread without a time
// limit: a spooler that accepts a connection and never answers would hold the whole program
// for good. The check asks it the cheapest question, within a time limit of its own.

#include <chrono>

class QWidget;

constexpr std::chrono::milliseconds kSpoolerTimeLimit{10'000};

enum class SpoolerAnswer {
    Answered,    // it answered, whatever it said
    Unreachable, // no spooler there (refused, no socket): the back end finds no queues at once
    Silent,      // the connect or the answer did not come within the limit
};

// One limit for the whole check, whatever the spooler does: the connect, the answer and
// anything the back end tries again all end by then.
SpoolerAnswer CheckSpooler(std::chrono::milliseconds limit);

// Checks the spooler within the limit in force; when it is silent, says so in a message box
// owned by the main window ("The print spooler does not answer") and returns false.
bool SpoolerAnswers(QWidget *owner);

// Tests shorten the limit rather than wait ten seconds for it.
std::chrono::milliseconds SpoolerTimeLimit();
void SetSpoolerTimeLimit(std::chrono::milliseconds limit);
