/*
 * Registers the program with the desktop by writing a user desktop entry, unless the package
 * already installed one. PackagedDesktopEntry searches each folder of XDG_DATA_DIRS. When none
 * holds the packaged entry, RegisterDesktopEntry writes the embedded entry to the path that
 * DesktopEntryPath derives. UnregisterDesktopEntry removes that same file.
 */
#include "registration.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "desktopentry.h"

std::filesystem::path DesktopEntryPath() {
  std::filesystem::path dataHome;
  // XDG_DATA_HOME counts only when it is absolute. Otherwise HOME/.local/share is used, and with
  // neither the path is empty, which the caller reports.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    dataHome = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    dataHome = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return dataHome / "applications" / "delvarine.desktop";
}

std::filesystem::path PackagedDesktopEntry() {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // An unset or empty XDG_DATA_DIRS falls back to the standard list; empty items, as in "a::b",
  // are skipped.
  std::string_view rest = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const std::filesystem::path entry =
        std::filesystem::path(dir) / "applications" / "org.delvarine.Delvarine.desktop";
    std::error_code ec;
    if (std::filesystem::is_regular_file(entry, ec)) return entry;
  }
  return {};
}

int RegisterDesktopEntry(const std::filesystem::path& executable, std::string& error,
                         std::string* note) {
  if (const std::filesystem::path packaged = PackagedDesktopEntry(); !packaged.empty()) {
    if (note != nullptr) {
      *note = "the package already installed the desktop entry " + packaged.string() +
              "; nothing to do";
    }
    return 0;
  }
  const std::filesystem::path path = DesktopEntryPath();
  if (path.empty()) {
    error = "cannot find the applications folder: neither XDG_DATA_HOME nor HOME is set";
    return 1;
  }
  std::error_code ec;
  // A failure to create the folder shows up below, when the file cannot be written.
  std::filesystem::create_directories(path.parent_path(), ec);
  // The installed entry, started by its full path.
  std::istringstream entry(kDesktopEntry);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::string line; std::getline(entry, line);) {
    // Exec is replaced by the quoted executable path, e.g. Exec="/opt/d/bin/delvarine", and
    // TryExec is dropped.
    if (line.starts_with("Exec=")) line = "Exec=\"" + executable.string() + "\"";
    if (line.starts_with("TryExec=")) continue;
    out << line << '\n';
  }
  out.close();
  if (!out) {
    error = "cannot write " + path.string();
    return 1;
  }
  return 0;
}

void UnregisterDesktopEntry() {
  std::error_code ignored;
  std::filesystem::remove(DesktopEntryPath(), ignored);
}
