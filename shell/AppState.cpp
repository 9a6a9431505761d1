#include "shell/AppState.h"

WindowHandle mainFrame;
std::atomic<long> serverDirectory{-1};
