// Times whole runs of several commands side by side: in each round every command runs RUNS times,
// the commands' turns in a shuffled order, so that each meets the machine's state as the others
// do; a round's figure for a command is its mean per run. Prints, for each command, the median
// over the rounds of the wall time and of the processor time (user and system, from wait4).
//   rounds ROUNDS RUNS [--seed N] -- NAME FOLDER OUTPUT PROGRAM [ARG...] [-- NAME ...]
// Each run starts in FOLDER with standard input from the null device, standard output into
// OUTPUT (created or truncated for each run, named from FOLDER) and standard error to the null
// device; PROGRAM is named by its absolute path. A run that does not exit with the status of
// the command's first run stops the timing with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string name;
    const char* folder = nullptr;
    const char* output = nullptr;
    std::vector<char*> argv;   // the program and its arguments, ended by a null pointer
    int status = -1;           // of its first run
    std::vector<double> wall;  // each round's mean per run, in seconds
    std::vector<double> cpu;
};

double secondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// One run, started without a copy of this process (posix_spawn), so that the child's processor
// time is the program's own; false when it did not exit, or exited otherwise than its first run.
bool runOnce(Command& command, double* wall, double* cpu) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, command.folder);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, command.output, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double start = secondsNow();
    pid_t child = 0;
    int refused =
        posix_spawn(&child, command.argv[0], &actions, nullptr, command.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (refused != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    *wall = secondsNow() - start;
    *cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (!WIFEXITED(status)) return false;
    if (command.status < 0) command.status = WEXITSTATUS(status);
    return WEXITSTATUS(status) == command.status;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: rounds ROUNDS RUNS [--seed N] -- NAME FOLDER OUTPUT PROGRAM [ARG...] [-- ...]\n";
    if (argc < 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int runs = std::atoi(argv[2]);
    unsigned seed = 1;
    int at = 3;
    if (at + 1 < argc && std::strcmp(argv[at], "--seed") == 0) {
        seed = static_cast<unsigned>(std::strtoul(argv[at + 1], nullptr, 10));
        at += 2;
    }
    std::vector<Command> commands;
    while (at < argc && std::strcmp(argv[at], "--") == 0) {
        int end = at + 1;
        while (end < argc && std::strcmp(argv[end], "--") != 0) ++end;
        if (end - (at + 1) < 4) {
            std::fputs(usage, stderr);
            return 2;
        }
        Command command;
        command.name = argv[at + 1];
        command.folder = argv[at + 2];
        command.output = argv[at + 3];
        command.argv.assign(argv + at + 4, argv + end);
        command.argv.push_back(nullptr);
        commands.push_back(std::move(command));
        at = end;
    }
    if (rounds < 1 || runs < 1 || commands.empty() || at != argc) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::mt19937 shuffler(seed);
    std::vector<std::size_t> order(commands.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (std::size_t index : order) {
            Command& command = commands[index];
            double wallSum = 0;
            double cpuSum = 0;
            for (int run = 0; run < runs; ++run) {
                double wall = 0;
                double cpu = 0;
                if (!runOnce(command, &wall, &cpu)) {
                    std::fprintf(stderr, "%s did not end as its first run did\n",
                                 command.name.c_str());
                    return 1;
                }
                wallSum += wall;
                cpuSum += cpu;
            }
            command.wall.push_back(wallSum / runs);
            command.cpu.push_back(cpuSum / runs);
        }
    }
    for (const Command& command : commands) {
        std::printf("%s %.1f %.1f\n", command.name.c_str(), median(command.wall) * 1e6,
                    median(command.cpu) * 1e6);
    }
    return 0;
}
