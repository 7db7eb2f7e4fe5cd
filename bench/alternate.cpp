// Times whole runs of programs side by side, so that each meets the same machine state as the
// others: in rounds, each round the runs of every command in one shuffled order. A run's time is
// its processor time, user and system, as wait4 reports it for the child, with its wall time
// beside it; a round's figure for a command is the median of its runs in that round.
//   alternate ROUNDS RUNS FOLDER PROGRAM_A PROGRAM_B
//       Two programs, each started in FOLDER with the null device as its standard input and
//       output, and each run ending with status 0. Prints each round's medians and their ratio,
//       then the median of the rounds' ratios.
//   alternate ROUNDS RUNS [--seed N] -- NAME FOLDER OUTPUT PROGRAM [ARG...] [-- NAME ...]
//       Any number of commands, each started in FOLDER with standard input and standard error
//       the null device and standard output into OUTPUT (created or truncated for each run,
//       named from FOLDER), and each run ending as the command's first run did. Prints a line per
//       command: its NAME, then the median over the rounds of its wall and of its processor time
//       per run, in microseconds.
// Programs are named by their absolute paths. The order is the same every time the timer runs
// (unless --seed gives another), so that two sessions are alike.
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
    const char* output = "/dev/null";
    const char* errors = nullptr;  // null: this timer's own standard error
    std::vector<char*> argv;       // the program and its arguments, ended by a null pointer
    int status = -1;               // each run's status: that of its first run when negative
    std::vector<double> wall;      // each round's median, in seconds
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
// time is the program's own; false when it did not exit with the command's status.
bool runOnce(Command& command, double* wall, double* cpu) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, command.folder);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, command.output, O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (command.errors != nullptr) {
        posix_spawn_file_actions_addopen(&actions, 2, command.errors, O_WRONLY, 0);
    }
    const double start = secondsNow();
    pid_t child = 0;
    const int refused =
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
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Every round's runs of every command in one shuffled order; false when a run failed.
bool timeRounds(std::vector<Command>& commands, int rounds, int runs, unsigned seed,
                bool tellRounds) {
    std::mt19937 shuffle(seed);
    for (int round = 1; round <= rounds; ++round) {
        std::vector<std::size_t> order(commands.size() * static_cast<std::size_t>(runs));
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i % commands.size();
        std::shuffle(order.begin(), order.end(), shuffle);
        std::vector<std::vector<double>> wall(commands.size());
        std::vector<std::vector<double>> cpu(commands.size());
        for (std::size_t which : order) {
            double wallTime = 0;
            double cpuTime = 0;
            if (!runOnce(commands[which], &wallTime, &cpuTime)) {
                std::fprintf(stderr, "%s did not end as it should\n", commands[which].name.c_str());
                return false;
            }
            wall[which].push_back(wallTime);
            cpu[which].push_back(cpuTime);
        }
        for (std::size_t which = 0; which < commands.size(); ++which) {
            commands[which].wall.push_back(median(wall[which]));
            commands[which].cpu.push_back(median(cpu[which]));
        }
        if (tellRounds) {
            const Command& a = commands[0];
            const Command& b = commands[1];
            std::printf(
                "  round %d: cpu %.1f us against %.1f us, ratio %.3f (wall %.1f against %.1f us)\n",
                round, a.cpu.back() * 1e6, b.cpu.back() * 1e6, a.cpu.back() / b.cpu.back(),
                a.wall.back() * 1e6, b.wall.back() * 1e6);
        }
    }
    return true;
}

// The two programs' form: their rounds, and the median of the rounds' ratios.
int timeTwo(int rounds, int runs, char** argv) {
    std::vector<Command> commands(2);
    for (int which = 0; which < 2; ++which) {
        Command& command = commands[static_cast<std::size_t>(which)];
        command.name = argv[which + 1];
        command.folder = argv[0];
        command.argv = {argv[which + 1], nullptr};
        command.status = 0;
    }
    if (!timeRounds(commands, rounds, runs, 20261222, true)) return 1;
    const Command& a = commands[0];
    const Command& b = commands[1];
    std::vector<double> ratios;
    for (std::size_t round = 0; round < a.cpu.size(); ++round) {
        ratios.push_back(a.cpu[round] / b.cpu[round]);
    }
    std::printf(
        "%d rounds of %d runs each: cpu %.1f us against %.1f us, median ratio %.3f "
        "(rounds from %.3f to %.3f); wall %.1f against %.1f us\n",
        rounds, runs, median(a.cpu) * 1e6, median(b.cpu) * 1e6, median(ratios),
        *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), median(a.wall) * 1e6,
        median(b.wall) * 1e6);
    return 0;
}

// The commands' form, read from argv[at] on: each command's medians.
int timeCommands(int rounds, int runs, int argc, char** argv, int at, const char* usage) {
    unsigned seed = 20261222;
    if (at + 1 < argc && std::strcmp(argv[at], "--seed") == 0) {
        seed = static_cast<unsigned>(std::strtoul(argv[at + 1], nullptr, 10));
        at += 2;
    }
    std::vector<Command> commands;
    while (at < argc && std::strcmp(argv[at], "--") == 0) {
        int end = at + 1;
        while (end < argc && std::strcmp(argv[end], "--") != 0) ++end;
        if (end - (at + 1) < 4) break;
        Command command;
        command.name = argv[at + 1];
        command.folder = argv[at + 2];
        command.output = argv[at + 3];
        command.errors = "/dev/null";
        command.argv.assign(argv + at + 4, argv + end);
        command.argv.push_back(nullptr);
        commands.push_back(std::move(command));
        at = end;
    }
    if (commands.empty() || at != argc) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (!timeRounds(commands, rounds, runs, seed, false)) return 1;
    for (const Command& command : commands) {
        std::printf("%s %.1f %.1f\n", command.name.c_str(), median(command.wall) * 1e6,
                    median(command.cpu) * 1e6);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: alternate ROUNDS RUNS FOLDER PROGRAM_A PROGRAM_B\n"
        "       alternate ROUNDS RUNS [--seed N] -- NAME FOLDER OUTPUT PROGRAM [ARG...] [-- ...]\n";
    if (argc < 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int runs = std::atoi(argv[2]);
    if (rounds < 1 || runs < 1) {
        std::fprintf(stderr, "ROUNDS and RUNS must be at least 1\n");
        return 2;
    }
    const bool commands = std::strcmp(argv[3], "--") == 0 || std::strcmp(argv[3], "--seed") == 0;
    if (commands) return timeCommands(rounds, runs, argc, argv, 3, usage);
    if (argc != 6) {
        std::fputs(usage, stderr);
        return 2;
    }
    return timeTwo(rounds, runs, argv + 3);
}
