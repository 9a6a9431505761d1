#pragma once

// The program from start to end on the window thread, once the application object exists:
// settings, command line, log, the choice of a server, the main window and its message loop,
// then shutdown in a fixed order. Returns the process's exit code.

#include <string>
#include <vector>

// `arguments` are those after the program name: "-l" turns the activity log on; "-s" followed
// by a name makes that name the server; "-s" alone asks for a server first. Anything else is
// ignored. Each test is case-sensitive.
int RunTarvel(const std::vector<std::string> &arguments);
