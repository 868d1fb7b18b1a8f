#pragma once
// Work run in a child process, so that a test can kill it, limit its file
// size or take away its rights without touching the test itself.

#include <functional>

namespace karuno::testing {

// Runs `work` in a forked child that exits with its result; returns the
// child's wait status.
int InChild(const std::function<int()>& work);

// The exit code of an unprivileged child that could not give up root's
// rights (tests then skip what they meant to show).
inline constexpr int CannotDropRights = 77;

// As InChild, but the child first becomes the unprivileged user "nobody"
// when it runs as root, so that file permissions hold for it as they do
// for every user. The directories it uses must be open to others.
int AsUnprivilegedUser(const std::function<int()>& work);

}  // namespace karuno::testing
