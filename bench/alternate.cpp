// Times whole runs of two programs side by side, so that both meet the same machine state: in
// rounds, each round the runs of both programs in a shuffled order. A run's time is its
// processor time, user and system, as wait4 reports it for the child (the wall time beside it).
// Prints each round's medians and their ratio, then the median of the rounds' ratios.
//   alternate ROUNDS RUNS FOLDER PROGRAM_A PROGRAM_B   (the programs by absolute paths: each
//                                                     starts in FOLDER)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern char** environ;

namespace {

double secondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

struct Times {
    double cpu;
    double wall;
};

// One run in the folder with the null device as standard input and output, started without a
// copy of this process (posix_spawn), so that the child's processor time is the program's own;
// false when it did not exit 0.
bool runOnce(const char* folder, const char* program, Times* times) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    char* argv[] = {const_cast<char*>(program), nullptr};
    const double start = secondsNow();
    pid_t child = 0;
    const int refused = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (refused != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    times->wall = secondsNow() - start;
    times->cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s ROUNDS RUNS FOLDER PROGRAM_A PROGRAM_B\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int runs = std::atoi(argv[2]);
    const char* folder = argv[3];
    const char* programs[] = {argv[4], argv[5]};
    if (rounds < 1 || runs < 1) {
        std::fprintf(stderr, "ROUNDS and RUNS must be at least 1\n");
        return 2;
    }
    // The same order every time the timer runs, so that two sessions are alike.
    std::mt19937 shuffle(20261222);
    std::vector<double> ratios;
    std::vector<double> cpuMedians[2];
    std::vector<double> wallMedians[2];
    for (int round = 1; round <= rounds; ++round) {
        std::vector<int> order(2 * static_cast<std::size_t>(runs));
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i % 2);
        std::shuffle(order.begin(), order.end(), shuffle);
        std::vector<double> cpu[2];
        std::vector<double> wall[2];
        for (int which : order) {
            Times times{};
            if (!runOnce(folder, programs[which], &times)) {
                std::fprintf(stderr, "%s did not end with status 0\n", programs[which]);
                return 1;
            }
            cpu[which].push_back(times.cpu);
            wall[which].push_back(times.wall);
        }
        for (int which = 0; which < 2; ++which) {
            cpuMedians[which].push_back(median(cpu[which]));
            wallMedians[which].push_back(median(wall[which]));
        }
        ratios.push_back(cpuMedians[0].back() / cpuMedians[1].back());
        std::printf(
            "  round %d: cpu %.1f us against %.1f us, ratio %.3f (wall %.1f against %.1f us)\n",
            round, cpuMedians[0].back() * 1e6, cpuMedians[1].back() * 1e6, ratios.back(),
            wallMedians[0].back() * 1e6, wallMedians[1].back() * 1e6);
    }
    std::printf(
        "%d rounds of %d runs each: cpu %.1f us against %.1f us, median ratio %.3f "
        "(rounds from %.3f to %.3f); wall %.1f against %.1f us\n",
        rounds, runs, median(cpuMedians[0]) * 1e6, median(cpuMedians[1]) * 1e6, median(ratios),
        *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), median(wallMedians[0]) * 1e6,
        median(wallMedians[1]) * 1e6);
    return 0;
}
