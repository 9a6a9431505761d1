#include "platform/AppState.h"

// Never destroyed: jobs that are still running when the process exits keep sending to it
// after static destructors have run.
WindowHandle &mainFrame = *new WindowHandle;
std::atomic<long> serverDirectory{-1};
std::string printQueueName;
