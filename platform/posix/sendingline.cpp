/*
 * The POSIX sending line is either an openpty pair or a real device opened write-only. For the
 * pair, the master is written and the slave's name goes to the reader. Writes never block, so
 * callers pair TryWrite with WaitWritable. Only a virtual line holds the slave, which lets
 * ReaderListening and Unread tell the two cases apart.
 */
#include "sendingline.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linesettings.h"

struct SendingLine::System {
  int out = -1;
  int slave = -1;  // kept open so the pseudo-terminal lives without a reader
};

SendingLine::SendingLine() : system(std::make_unique<System>()) {}

SendingLine::~SendingLine() {
  if (system->slave >= 0) ::close(system->slave);
  if (system->out >= 0) ::close(system->out);
}

bool SendingLine::MakeVirtual(std::string& error) {
  char name[256] = {};
  // openpty writes the slave's path into name, which becomes ReaderPath.
  if (openpty(&system->out, &system->slave, name, nullptr, nullptr) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  // Raw from the start: no echo piles up before a reader configures the line.
  termios settings{};
  tcgetattr(system->slave, &settings);
  cfmakeraw(&settings);
  tcsetattr(system->slave, TCSANOW, &settings);
  // Only the master is non-blocking, so TryWrite gives 0 instead of waiting when the line is full.
  fcntl(system->out, F_SETFL, fcntl(system->out, F_GETFL) | O_NONBLOCK);
  readerPath = name;
  return true;
}

bool SendingLine::OpenDevice(const std::string& path, std::string& error) {
  system->out = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (system->out < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // A path that is not a terminal, such as a plain file or pipe, is written as it is, without line
  // settings.
  if (isatty(system->out)) {
    termios current{};
    tcgetattr(system->out, &current);
    const termios settings = MakeLineSettings(current);
    tcsetattr(system->out, TCSANOW, &settings);
  }
  readerPath = path;
  return true;
}

std::int64_t SendingLine::TryWrite(std::string_view bytes) {
  for (;;) {
    const ssize_t n = ::write(system->out, bytes.data(), bytes.size());
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // EAGAIN means the line is full and 0 bytes were taken; any other error means the line is
    // gone, giving -1.
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

void SendingLine::WaitWritable(int timeoutMs) {
  pollfd writable{system->out, POLLOUT, 0};
  ::poll(&writable, 1, timeoutMs);
}

bool SendingLine::ReaderListening() const {
  if (system->slave < 0) return true;
  // Only a reader that configured the line (2400 bit/s) is listening.
  termios settings{};
  return tcgetattr(system->slave, &settings) == 0 && cfgetispeed(&settings) == kLineSpeed;
}

int SendingLine::Unread() const {
  int pending = 0;
  // FIONREAD on the slave counts bytes written to the master that no reader has taken; a device
  // has no slave and gives -1.
  if (system->slave < 0 || ioctl(system->slave, FIONREAD, &pending) != 0) return -1;
  return pending;
}

namespace platform {
bool HasPseudoTerminals() { return true; }
}  // namespace platform
