#pragma once

// Telnet (type 8) and TN3270 (type T) items: the terminal program the user configured is
// started for the item's host and port. No connection of our own is made.

#include "jobs/TransferJob.h"

#include <memory>

void StartTelnet(std::shared_ptr<const TransferJob> job);
void StartTn3270(std::shared_ptr<const TransferJob> job);
