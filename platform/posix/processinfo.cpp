/*
 * POSIX forms of small system queries: local time, the executable's path, the host name and
 * whether a desktop display is set.
 */
#include "processinfo.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {

std::tm LocalTimeOf(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::filesystem::path ExecutablePath(const char* argv0) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc, argv0 is made absolute against the current directory.
  return ec ? std::filesystem::absolute(argv0) : self;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte is held back so the name stays terminated even when gethostname truncates it.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

void LeaveOwnConsole() {}

}  // namespace platform
