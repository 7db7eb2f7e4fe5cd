// Times whole runs of two programs in alternation, so that both meet the same machine state,
// and prints the median wall time of each and their ratio.
//   alternate RUNS FOLDER PROGRAM_A PROGRAM_B
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double secondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One run in the folder with no standard input or output; false when it did not exit 0.
bool runOnce(const char* folder, const char* program, double* seconds) {
    double start = secondsNow();
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        if (chdir(folder) != 0) _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    *seconds = secondsNow() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s RUNS FOLDER PROGRAM_A PROGRAM_B\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < runs; ++i) {
        double seconds = 0;
        // Each round starts with the other program, so neither always runs first.
        const bool aFirst = i % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isA = (turn == 0) == aFirst;
            if (!runOnce(argv[2], isA ? argv[3] : argv[4], &seconds)) {
                std::fprintf(stderr, "%s did not end with status 0\n", isA ? argv[3] : argv[4]);
                return 1;
            }
            (isA ? a : b).push_back(seconds);
        }
    }
    const double ma = median(a);
    const double mb = median(b);
    std::printf("runs %d  median %.1f us  floor median %.1f us  ratio %.3f\n", runs, ma * 1e6,
                mb * 1e6, ma / mb);
    return 0;
}
