#include "consoleloop.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#include "consolestream.h"

struct ConsoleLoop::System {
  sigset_t endSignals{};
  sigset_t previousMask{};
  int signalFd = -1;
  int wakeFd = -1;
};

ConsoleLoop::ConsoleLoop() : system(std::make_unique<System>()) {
  // SIGINT, SIGTERM and SIGHUP end the run through a signalfd; blocked
  // before any thread starts so the reader never takes them.
  sigemptyset(&system->endSignals);
  sigaddset(&system->endSignals, SIGINT);
  sigaddset(&system->endSignals, SIGTERM);
  sigaddset(&system->endSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &system->endSignals, &system->previousMask);
  system->signalFd = signalfd(-1, &system->endSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  system->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ConsoleLoop::~ConsoleLoop() {
  // End signals that came while the run was ending are answered: it has
  // ended already.
  if (system->signalFd >= 0) {
    signalfd_siginfo info{};
    while (::read(system->signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    ::close(system->signalFd);
  }
  if (system->wakeFd >= 0) ::close(system->wakeFd);
  pthread_sigmask(SIG_SETMASK, &system->previousMask, nullptr);
}

void ConsoleLoop::Wake() {
  const std::uint64_t one = 1;
  if (::write(system->wakeFd, &one, sizeof one) < 0) {
    // a full counter already holds a wake-up
  }
}

ConsoleLoop::Result ConsoleLoop::Wait(int timeoutMs,
                                      std::initializer_list<const ConsoleStream*> waitingOutputs) {
  std::vector<pollfd> fds = {{system->wakeFd, POLLIN, 0}, {system->signalFd, POLLIN, 0}};
  for (const ConsoleStream* output : waitingOutputs) fds.push_back({output->PollFd(), POLLOUT, 0});
  Result result;
  const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
  if (ready < 0) {
    result.failed = errno != EINTR;
    return result;
  }
  if (fds[1].revents & POLLIN) {
    signalfd_siginfo info{};
    if (::read(system->signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      result.ended = true;
      result.endReason = std::string("ended by ") + sigabbrev_np(static_cast<int>(info.ssi_signo));
    }
  }
  if (fds[0].revents & POLLIN) {
    std::uint64_t value = 0;
    if (::read(system->wakeFd, &value, sizeof value) < 0) {
      // already emptied: nothing to take
    }
    result.woken = true;
  }
  return result;
}

namespace platform {

void PrepareProcess() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
