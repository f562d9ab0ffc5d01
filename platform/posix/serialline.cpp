#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "linesettings.h"
#include "openproblem.h"
#include "serialport.h"

struct SerialPort::System {
  int device = -1;
  int wakeFd = -1;  // eventfd that Interrupt() signals
  termios savedSettings{};
  bool settingsSaved = false;
};

namespace {

std::string Describe(const char* operation, const std::string& path, int error) {
  return std::string(operation) + " " + path + ": " + std::strerror(error);
}

}  // namespace

SerialPort::SerialPort() : system(std::make_unique<System>()) {
  system->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SerialPort::~SerialPort() {
  Close();
  if (system->wakeFd >= 0) ::close(system->wakeFd);
}

bool SerialPort::OpenLine() {
  // Non-blocking, so a missing carrier cannot stall the open, and never our
  // controlling terminal.
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(errno, false);
  const auto fail = [&](int error) {
    ::close(fd);
    return Fail(error, true);
  };
  if (!isatty(fd)) return fail(ENOTTY);
  // flock holds against every process, root included; TIOCEXCL keeps out
  // programs that do not lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno);
  if (ioctl(fd, TIOCEXCL) != 0) return fail(errno);
  termios current{};
  if (tcgetattr(fd, &current) != 0) return fail(errno);
  const termios settings = MakeLineSettings(current);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return fail(errno);
  // A pseudo-terminal has no modem lines, so raising DTR and RTS fails there;
  // the receiver does not need them on such a line.
  int modemLines = TIOCM_DTR | TIOCM_RTS;
  (void)ioctl(fd, TIOCMBIS, &modemLines);
  tcflush(fd, TCIOFLUSH);
  if (!system->settingsSaved) {
    system->savedSettings = current;
    system->settingsSaved = true;
  }
  system->device = fd;
  return true;
}

bool SerialPort::WaitForWake(int timeoutMs) {
  const int wakeFd = system->wakeFd;
  pollfd wake{wakeFd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&wake, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  std::uint64_t value = 0;
  if (::read(wakeFd, &value, sizeof value) < 0) {
    // already emptied: nothing to take
  }
  return true;
}

ReadResult SerialPort::Read(std::span<std::uint8_t> buffer) {
  const int device = system->device;
  const int wakeFd = system->wakeFd;
  if (device < 0) {
    // Open without a line: time out like a silent line instead of spinning.
    return WaitForWake(kReadTimeoutMs) ? ReadResult::Interrupted() : ReadResult::TimedOut();
  }
  pollfd fds[2] = {{device, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int ready;
  do {
    ready = poll(fds, 2, kReadTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return ReadResult::LineLost(Describe("cannot wait on", devicePath, errno));
  if (ready == 0) return ReadResult::TimedOut();
  if (fds[1].revents & POLLIN) {
    std::uint64_t value = 0;
    if (::read(wakeFd, &value, sizeof value) < 0) {
      // already emptied: nothing to take
    }
    return ReadResult::Interrupted();
  }
  if (fds[0].revents & POLLIN) {
    ssize_t n;
    do {
      n = ::read(device, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n > 0) return ReadResult::Data(static_cast<std::size_t>(n));
    if (n < 0 && errno == EAGAIN) return ReadResult::TimedOut();
    if (n == 0) return ReadResult::LineLost("the line " + devicePath + " hung up");
    return ReadResult::LineLost(Describe("cannot read", devicePath, errno));
  }
  // POLLHUP, POLLERR or POLLNVAL without data: the line is gone.
  return ReadResult::LineLost("the line " + devicePath + " hung up");
}

void SerialPort::Interrupt() {
  const int wakeFd = system->wakeFd;
  const std::uint64_t one = 1;
  if (::write(wakeFd, &one, sizeof one) < 0) {
    // a full counter already holds a wake-up
  }
}

int SerialPort::PurgeReceive() {
  const int device = system->device;
  if (device < 0) return 0;
  return tcflush(device, TCIFLUSH) == 0 ? 1 : 0;
}

void SerialPort::ReleaseLine() {
  const int device = system->device;
  if (device < 0) return;
  tcflush(device, TCIOFLUSH);
  if (system->settingsSaved) (void)tcsetattr(device, TCSANOW, &system->savedSettings);
  (void)ioctl(device, TIOCNXCL);
}

void SerialPort::CloseLine() {
  if (system->device >= 0) ::close(system->device);  // also drops the flock
  system->device = -1;
}

void SerialPort::ForgetWake() {
  system->settingsSaved = false;
  std::uint64_t value = 0;
  if (system->wakeFd >= 0 && ::read(system->wakeFd, &value, sizeof value) < 0) {
    // nothing was waiting
  }
}

std::string SerialPort::DeviceNumber() const {
  struct stat status {};
  if (::fstat(system->device, &status) != 0) return {};
  return std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
}
