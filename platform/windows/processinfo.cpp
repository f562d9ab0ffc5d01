/*
 * Process facts for the core on Windows: local time, host name, the executable's path, a display
 * that is always present, and leaving a console that belongs to this process alone.
 */
#include "processinfo.h"

#include <windows.h>

#include <string>

namespace platform {

std::tm LocalTimeOf(std::time_t seconds) {
  std::tm local{};
  localtime_s(&local, &seconds);
  return local;
}

std::string HostName() {
  DWORD size = 0;
  // The first call only learns the size, terminator included; after the second succeeds, size
  // holds the length without it, and the resize trims the terminator.
  GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
  std::wstring name(size, L'\0');
  if (size == 0 || !GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) return {};
  name.resize(size);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), text.data(), bytes,
                        nullptr, nullptr);
  }
  return text;
}

std::filesystem::path ExecutablePath(const char* argv0) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::filesystem::absolute(argv0);
    // A length equal to the buffer size means the name was cut short, so the buffer doubles (260,
    // 520, …) and the call runs again; a length of 0 falls back to argv0 made absolute.
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

bool HasDisplay() { return true; }

void LeaveOwnConsole() {
  DWORD processes[2] = {};
  // A count of 1 means no other process shares the console, so it was made for this one and is
  // released.
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

}  // namespace platform
