#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace platform {

// The local time of `seconds`, as the system's time zone has it.
std::tm LocalTimeOf(std::time_t seconds);

// This program's executable; `argv0` made absolute when the system cannot
// say.
std::filesystem::path ExecutablePath(const char* argv0);

// This computer's name on the network (UTF-8); empty when the system cannot say.
std::string HostName();

// A desktop to show the window on: X11 or Wayland; always on Windows.
bool HasDisplay();

// Before the window opens: a console that was made for this program alone
// (started from the Start menu or Explorer, not from a command prompt) goes
// away, so that only the window is seen. Nothing on Linux.
void LeaveOwnConsole();

}  // namespace platform
