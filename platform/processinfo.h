#pragma once

#include <ctime>
#include <filesystem>

namespace platform {

// The local time of `seconds`, as the system's time zone has it.
std::tm LocalTimeOf(std::time_t seconds);

// This program's executable; `argv0` made absolute when the system cannot
// say.
std::filesystem::path ExecutablePath(const char* argv0);

// A desktop to show the window on: X11 or Wayland; always on Windows.
bool HasDisplay();

}  // namespace platform
