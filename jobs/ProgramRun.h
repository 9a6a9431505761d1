#pragma once

// Running a configured program to its end from a job, for the programs whose results the
// job must collect (the uudecode program). The program gets no terminal input and its
// output is discarded; the job waits for it, and the wait has an end: it ends at once when
// the job's window closes, and when the program has shown no progress for a time limit.
// In both cases the program, with anything it started, is killed.

#include "jobs/ExternalPrograms.h"
#include "platform/CloseFlag.h"

#include <chrono>
#include <string>

struct ProgramEnd {
    enum Kind {
        NotStarted, // no such program, or it could not be run
        Exited,     // `status` holds its exit status
        Killed,     // ended by a signal not of ours; `status` holds the signal
        Closed,     // the window closed: we killed it
        TimedOut,   // no progress within the limit: we killed it
    };
    Kind kind = NotStarted;
    int status = 0;

    bool succeeded() const { return kind == Exited && status == 0; }
};

// Runs `call` in `directory` and waits for it. Progress is growth of what the program has
// written to `directory`: the limit counts from the last growth seen.
ProgramEnd RunProgramIn(const ProgramCall &call, const std::string &directory,
                        const CloseFlag &closed, std::chrono::milliseconds quietLimit);
