#pragma once

// The program from start to end on the window thread, once the application object exists:
// settings, command line, log, the choice of a server, the main window and its message loop,
// then shutdown in a fixed order. Returns the process's exit code.

#include <string>
#include <vector>

// `arguments` are those after the program name: "-l" turns the activity log on; "-s" followed
// by a name makes that name the server; "-s" alone asks for a server first; a gopher:// URL
// opens its item in place of the server's root menu, and needs no server chosen before.
// Anything else is ignored. Each test of an option is case-sensitive.
// Only one program runs in a directory: a start where one already runs hands it the first
// argument that begins with "gopher://" or "gophers://" (any case), or an empty text that
// asks it to come to the front, and returns 0 without touching the directory; 1 when that
// program does not take it.
int RunTarvel(const std::vector<std::string> &arguments);

// The first argument that is a link, empty when there is none.
std::string LinkArgument(const std::vector<std::string> &arguments);
