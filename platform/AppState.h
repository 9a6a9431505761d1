#pragma once

// Values that start-up sets for the whole program and that every part may read.

#include "platform/Messaging.h"

#include <atomic>
#include <string>

// The main window's frame: owner of message boxes, and the window whose title tells which
// server the program is showing.
extern WindowHandle &mainFrame;

// Directory number of the current server in the server list, -1 when it is not listed.
extern std::atomic<long> serverDirectory;

constexpr const char *kVersionText = "1.0";

// The print queue to offer first, read from the profile when the main window starts.
// Window thread only.
extern std::string printQueueName;
