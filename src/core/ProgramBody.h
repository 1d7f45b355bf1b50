#pragma once

#include "core/Procedure.h"

// The process: takes the command line (core/CommandLine.h), starts the
// runtime, runs the program body with the given main frame procedure on the
// first thread, and returns the exit code.
int runProgram(int argc, char **argv, Procedure Main);
