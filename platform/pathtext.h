#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths kept as text (options, settings, messages) are UTF-8 on Windows and
// the system's own bytes elsewhere. On Windows the C runtime would read such
// text in its own code page, so a folder named in Russian, such as a user's
// Documents, would not be found: these turn text into paths and back without
// it.
namespace platform {

inline std::filesystem::path PathFromText(std::string_view text) {
#ifdef _WIN32
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
#else
  return std::filesystem::path(text);
#endif
}

inline std::string PathToText(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

}  // namespace platform
