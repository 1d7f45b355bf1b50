// A second program for the fast load's tests.
//   helper_fastload load <file> <lines>
// loads the file into PEO.db of the current directory (on the server's run,
// the table of the suite's case) along the map
// first name, last name, gender; once <lines> lines are written (in the
// open transaction) it prints "loading" and waits to be killed. It prints
// "done" if the load ends before that.

#include "common/TestStore.h"
#include "loader/FastLoadRun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 4 || std::strcmp(argv[1], "load") != 0) {
        std::fprintf(stderr, "usage: %s load <file> <lines>\n", argv[0]);
        return 64;
    }
    teststore::useTestStore();
    const long long pauseAt = std::atoll(argv[3]);
    loader::LoadRequest request;
    request.path = QString::fromLocal8Bit(argv[2]);
    request.fields = {2, 3, 4};
    request.flaggedPath = loader::flaggedLinesPath(request.path);
    loader::LoadProgress progress;
    const loader::LoadOutcome out = loader::runFastLoad(request, progress, {}, [pauseAt](long long lines) {
        if (lines < pauseAt)
            return;
        std::printf("loading\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    std::printf(out.end == loader::LoadEnd::Done ? "done\n" : "failed\n");
    return 0;
}
