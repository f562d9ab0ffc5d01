#include "consolestream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

struct ConsoleStream::System {
  int fd = -1;
  bool ownFd = false;
};

ConsoleStream::ConsoleStream(int fd) : system(std::make_unique<System>()) {
  system->fd = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return;
  // A file, or a device that is no terminal (/dev/null), takes every line at
  // once: nothing is ever left out there.
  neverBlocks = S_ISREG(info.st_mode) || S_ISBLK(info.st_mode) ||
                (S_ISCHR(info.st_mode) && ::isatty(fd) == 0);
  if (neverBlocks || (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode))) return;
  // O_NONBLOCK on the shared description would change the shell's terminal
  // too; a description of our own changes nothing outside this program.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int own = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (own >= 0) {
    system->fd = own;
    system->ownFd = true;
  }
}

ConsoleStream::~ConsoleStream() {
  if (system->ownFd) ::close(system->fd);
}

std::int64_t ConsoleStream::TryWrite(std::string_view bytes, std::string& reason) {
  for (;;) {
    const ssize_t n = ::write(system->fd, bytes.data(), bytes.size());
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    reason = std::strerror(n < 0 ? errno : EIO);
    return -1;
  }
}

void ConsoleStream::WaitForRoom(std::chrono::milliseconds timeout) {
  pollfd out = {system->fd, POLLOUT, 0};
  ::poll(&out, 1, static_cast<int>(timeout.count()));
}

int ConsoleStream::PollFd() const { return system->fd; }
