#include "core/ProgramBody.h"
#include "frame/Main.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv, &Main);
}
