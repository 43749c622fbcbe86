#include "OrphanReaper.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char kMark[] = "STATION_TEST_OWNER";

// True when the process was started with the mark (its environment as it was at its start).
bool Carries(const char *pid, const std::string &mark)
{
    std::ifstream environ(std::string("/proc/") + pid + "/environ", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    const std::string entry = mark + '\0';
    return text.compare(0, entry.size(), entry) == 0 || text.find('\0' + entry) != std::string::npos;
}

void KillMarked(const std::string &mark)
{
    const std::string self = std::to_string(getpid());
    // A launcher may start its child while the first round runs: rounds until none is left.
    for (int round = 0; round < 5; ++round) {
        bool found = false;
        if (DIR *proc = opendir("/proc")) {
            while (const dirent *entry = readdir(proc)) {
                const std::string name = entry->d_name;
                if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name == self)
                    continue;
                if (Carries(name.c_str(), mark)) {
                    ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
                    found = true;
                }
            }
            closedir(proc);
        }
        if (!found)
            return;
        usleep(200 * 1000);
    }
}

} // namespace

void StartOrphanReaper()
{
    const std::string owner = std::to_string(getpid());
    setenv(kMark, owner.c_str(), 1);
    const std::string mark = std::string(kMark) + '=' + owner;
    int ends[2];
    // Close-on-exec: the programs the test starts never hold the line open.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t first = fork();
    if (first < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (first == 0) {
        // Out of the test's process tree (a runner that ends the tree must not end the watcher)
        // and off its output streams (the runner reads them to their end).
        setsid();
        if (fork() != 0)
            _exit(0);
        close(ends[1]);
        const int null = open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            dup2(null, fd);
        char byte;
        while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
        }
        KillMarked(mark);
        _exit(0);
    }
    close(ends[0]);
    waitpid(first, nullptr, 0);
    // ends[1] stays open for the program's life: its closing tells the watcher.
}
