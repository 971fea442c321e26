// Measures start-up, from the spawn of a program to its first painted frame, and its resident
// memory at that moment, for the panel and for the toolkit's floor in alternating runs, and prints
// the medians and the median of the per-pair ratios.
//   startup_driver PANEL FLOOR [PAIRS]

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
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PANEL FLOOR [PAIRS]\n", argv[0]);
        return 2;
    }
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 15;
    // One run first, untimed, to warm the caches and learn the panel's size.
    const Run first = runOnce({argv[1]});
    const std::string width = first.size.substr(0, first.size.find('x'));
    const std::string height = first.size.substr(first.size.find('x') + 1);
    runOnce({argv[2], width, height});

    std::vector<double> panelMs, floorMs, panelRss, floorRss, timeRatio, rssRatio;
    for (int i = 0; i < pairs; ++i) {
        // Alternate which goes first, so that neither always follows the other.
        Run panel;
        Run floor;
        if (i % 2 == 0) {
            panel = runOnce({argv[1]});
            floor = runOnce({argv[2], width, height});
        } else {
            floor = runOnce({argv[2], width, height});
            panel = runOnce({argv[1]});
        }
        panelMs.push_back(panel.ms);
        floorMs.push_back(floor.ms);
        panelRss.push_back(panel.rssKb);
        floorRss.push_back(floor.rssKb);
        timeRatio.push_back(panel.ms / floor.ms);
        rssRatio.push_back(panel.rssKb / floor.rssKb);
    }
    std::printf("start-up over %d alternating pairs, window %s\n", pairs, first.size.c_str());
    std::printf("  exec to first paint: panel %.1f ms, floor %.1f ms, median ratio %.3f\n",
                median(panelMs), median(floorMs), median(timeRatio));
    std::printf("  resident memory:     panel %.0f kB, floor %.0f kB, median ratio %.3f\n",
                median(panelRss), median(floorRss), median(rssRatio));
    return 0;
}
