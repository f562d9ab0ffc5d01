/*
 * Test helpers that run the program under test as a child process and watch its files. Process
 * spawns a command in a directory, with standard output and error sent to files there, or standard
 * output sent to a given descriptor. Its destructor kills and reaps the child unless Wait has
 * already reaped it. Program puts DELVARINE_PROGRAM before the arguments. WaitForFiles checks a
 * condition each time files in a directory change, until it holds or a deadline passes.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "reception/tempdir.h"

// A program run in `dir` with its output in files there.
class Process {
 public:
  // `command` is the program and its arguments. `stdoutFd`, when given, is
  // its standard output instead of a file. `environment` adds NAME=VALUE
  // entries to the test's own.
  Process(const std::filesystem::path& directory, std::vector<std::string> arguments,
          int stdoutFd = -1, std::vector<std::string> environment = {})
      : dir(directory) {
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      // The name is the part of NAME=VALUE before the first equals sign. A test entry with the
      // same name replaces the inherited one, so the child never sees both.
      const std::string_view name(*entry, std::strcspn(*entry, "="));
      const bool replaced = std::any_of(environment.begin(), environment.end(), [&](auto& added) {
        return added.starts_with(std::string(name) + "=");
      });
      if (!replaced) envp.push_back(*entry);
    }
    // These pointers point into the environment and arguments parameters, which live until the
    // constructor returns, after posix_spawn has copied what it needs.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts in the directory, so files it writes by relative name land there next to
    // stdout and stderr.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (stdoutFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir / "stdout").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // If the spawn fails, pid stays -1, Wait returns -1 at once and the destructor does nothing.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid > 0 && !exited) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit code, or -1 when the program did not end within `timeout`.
  // `usage`, when given, gets the CPU time the program used.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10), rusage* usage = nullptr) {
    if (pid <= 0) return -1;
    // A pidfd becomes readable when the process ends, which lets poll wait with a time-out. wait4
    // then reaps the child without blocking and fills usage.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0) return -1;
    pollfd ended{pidFd, POLLIN, 0};
    const int ready = poll(&ended, 1, static_cast<int>(timeout.count()));
    ::close(pidFd);
    if (ready != 1) return -1;
    int status = 0;
    if (wait4(pid, &status, 0, usage) != pid) return -1;
    exited = true;
    // A child ended by a signal reports 128 plus the signal number, as shells do; SIGKILL gives
    // 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void Signal(int number) const { kill(pid, number); }
  std::string Stdout() const { return ReadFile(dir / "stdout"); }
  std::string Stderr() const { return ReadFile(dir / "stderr"); }

  pid_t pid = -1;

 private:
  std::filesystem::path dir;
  bool exited = false;
};

// `delvarine` run in `dir`.
class Program : public Process {
 public:
  Program(const std::filesystem::path& directory, std::vector<std::string> arguments,
          int stdoutFd = -1, std::vector<std::string> environment = {})
      : Process(directory, WithProgram(std::move(arguments)), stdoutFd, std::move(environment)) {}
  Program(const std::filesystem::path& directory, std::vector<std::string> arguments,
          std::vector<std::string> environment)
      : Program(directory, std::move(arguments), -1, std::move(environment)) {}

 private:
  static std::vector<std::string> WithProgram(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), DELVARINE_PROGRAM);
    return arguments;
  }
};

// Waits, woken by changes of the files in `dir`, until `done` holds.
bool WaitForFiles(const std::filesystem::path& dir, const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return false;
  inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is checked once before any wait. This catches a change made before the watch was
  // added, which would raise no event.
  bool result = done();
  while (!result) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd changed{watch, POLLIN, 0};
    poll(&changed, 1, static_cast<int>(left.count()));
    char events[4096];
    // Pending events are drained without being inspected, since any change only means the
    // condition is checked again. The descriptor is non-blocking, so the loop ends as soon as none
    // are left.
    while (::read(watch, events, sizeof events) > 0) {
    }
    result = done();
  }
  ::close(watch);
  return result;
}
