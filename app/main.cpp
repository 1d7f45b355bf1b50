/*
 * Hands Main to runProgram and exits with what that returns.
 */
#include "frame/Main.h"
#include "core/ProgramBody.h"

int main(int argc, char **argv)
{
    return runProgram(argc, argv, &Main);
}
