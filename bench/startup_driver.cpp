// Measures start-up, from the spawn of a program to its first painted frame, and its resident
// memory at that moment, for the panel and for two floors of the toolkit's in one run: the same
// widgets made by hand, and a bare window of the same size. Each round starts all three, in an
// order that moves on by one every round, so that none always follows another; the figures are
// the medians, and the medians of the per-round ratios of the panel to each floor.
//   startup_driver PANEL WIDGETS BARE [ROUNDS]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double ms = 0;
    double rssKb = 0;
    std::string size;
};

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

Run runOnce(const std::vector<std::string>& command) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& part : command) {
        argv.push_back(const_cast<char*>(part.c_str()));
    }
    argv.push_back(nullptr);

    const long long spawned = monotonicNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);

    std::string output;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    long long painted = 0;
    long rss = 0;
    long hwm = 0;
    char size[32] = {};
    if (std::sscanf(output.c_str(), "painted_ns=%lld rss_kb=%ld hwm_kb=%ld size=%31s", &painted,
                    &rss, &hwm, size) != 4) {
        std::fprintf(stderr, "%s printed no first paint: %s\n", argv[0], output.c_str());
        std::exit(1);
    }
    if (output.find("library_loaded=1") != std::string::npos) {
        std::fprintf(stderr, "%s bound the controller library during start-up\n", argv[0]);
        std::exit(1);
    }
    return {static_cast<double>(painted - spawned) / 1e6, static_cast<double>(rss), size};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PANEL WIDGETS BARE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 15;
    // One run of each first, untimed, to warm the caches and learn the panel's size, which the
    // floors take on their command lines.
    const Run first = runOnce({argv[1]});
    const std::string width = first.size.substr(0, first.size.find('x'));
    const std::string height = first.size.substr(first.size.find('x') + 1);
    const std::vector<std::vector<std::string>> commands{
        {argv[1]}, {argv[2], width, height}, {argv[3], width, height}};
    for (std::size_t program = 1; program < commands.size(); ++program) {
        runOnce(commands[program]);
    }

    constexpr std::size_t kPrograms = 3;
    std::vector<double> ms[kPrograms];
    std::vector<double> rss[kPrograms];
    std::vector<double> timeRatio[kPrograms];
    std::vector<double> rssRatio[kPrograms];
    for (int round = 0; round < rounds; ++round) {
        Run runs[kPrograms];
        for (std::size_t step = 0; step < kPrograms; ++step) {
            const std::size_t program = (step + static_cast<std::size_t>(round)) % kPrograms;
            runs[program] = runOnce(commands[program]);
        }
        for (std::size_t program = 0; program < kPrograms; ++program) {
            ms[program].push_back(runs[program].ms);
            rss[program].push_back(runs[program].rssKb);
            timeRatio[program].push_back(runs[0].ms / runs[program].ms);
            rssRatio[program].push_back(runs[0].rssKb / runs[program].rssKb);
        }
    }
    std::printf("start-up over %d rounds, each starting the three in turn, window %s\n", rounds,
                first.size.c_str());
    std::printf("  %-24s %14s %14s %18s %18s\n", "", "first paint", "resident", "panel/it, time",
                "panel/it, memory");
    const char* names[kPrograms] = {"panel", "same widgets by hand", "bare window"};
    for (std::size_t program = 0; program < kPrograms; ++program) {
        std::printf("  %-24s %11.1f ms %11.0f kB %18.3f %18.3f\n", names[program],
                    median(ms[program]), median(rss[program]), median(timeRatio[program]),
                    median(rssRatio[program]));
    }
    return 0;
}
