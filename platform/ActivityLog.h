#pragma once

// The optional diagnostic trace "tarvel.log" in the current directory, written only when
// the program runs with "-l". Callers log unconditionally; LogMessage does nothing when
// logging is off.

#include <atomic>

// 0 or 1; set by start-up from the command line before OpenActivityLog.
extern std::atomic<int> loggingEnabled;

// Deletes any old log; with logging on, creates it anew and writes "Log Open".
void OpenActivityLog();

// Writes one time-stamped, flushed line. A message is cut at 4095 characters. Returns the
// flush's result, 0 when nothing was written.
int LogMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));

// With logging on, writes "Log Closed" and closes the file.
void CloseActivityLog();
