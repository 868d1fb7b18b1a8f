/*
 * Forks, runs the work in the child and hands back the raw wait status, which callers must take
 * apart with WIFEXITED and its kin.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace karuno::testing {

namespace {

constexpr uid_t NobodyId = 65534;

}  // namespace

int InChild(const std::function<int()>& work) {
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream buffers inherited from the test process.
    if (pid == 0) _exit(work());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

int AsUnprivilegedUser(const std::function<int()>& work) {
    return InChild([&] {
        // Groups go first and the user last, since without root's user id the other two calls
        // would fail.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0))
            return CannotDropRights;
        return work();
    });
}

}  // namespace karuno::testing
