/*
 * Defines the shell's shared globals; serverDirectory starts at -1.
 */
#include "shell/AppState.h"

WindowHandle mainFrame;
std::atomic<long> serverDirectory{-1};
std::string printQueueName;
