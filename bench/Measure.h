#pragma once

// Figures beside the clock, kept apart from the program's windows so that a
// bench of the lower layers does not load them (and count their memory).

#include <vector>

// The middle figure of several runs: one slow run on a shared machine does not move it.
double median(std::vector<double> figures);

// A line of /proc/self/status in KiB: "VmRSS:" for the memory resident now,
// "VmHWM:" for its peak; -1 when the kernel does not tell.
long statusKiB(const char *field);
