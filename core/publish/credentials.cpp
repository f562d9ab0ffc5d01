/*
 * Reads a small credentials file of username= and password= lines. The whole file is read into a
 * buffer, then split at LF. Each line must be blank, a '#' comment or one of the two keys. The
 * caller's Credentials change only when the whole file parses.
 */
#include "credentials.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "fileio.h"
#include "pathtext.h"

namespace {

// A credentials file is a few lines; anything bigger is the wrong file.
constexpr std::size_t kReadLimit = 64 * 1024;

}  // namespace

bool LoadCredentials(const std::filesystem::path& path, Credentials& credentials,
                     std::string& problem) {
  const std::string name = platform::PathToText(path);
  const int fd = platform::OpenForReading(path);
  if (fd < 0) {
    problem = "cannot read the credentials file " + name + ": " + std::strerror(errno);
    return false;
  }
  // One byte past the limit tells a file of exactly 64 KiB from a bigger one: filling all 65537
  // bytes means it is too big.
  std::string content(kReadLimit + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    const std::int64_t n = platform::ReadSome(fd, content.data() + filled, content.size() - filled);
    if (n < 0) {
      problem = "cannot read the credentials file " + name + ": " + std::strerror(errno);
      platform::CloseFile(fd);
      return false;
    }
    // Stops at end of file or when the buffer is full; a short read just loops on.
    if (n == 0 || (filled += static_cast<std::size_t>(n)) == content.size()) break;
  }
  platform::CloseFile(fd);
  if (filled > kReadLimit) {
    problem = "the credentials file " + name + " is too big to be one: give the file with the " +
              "username= and password= lines";
    return false;
  }
  content.resize(filled);
  Credentials read;
  bool hasPassword = false;
  std::size_t lineNumber = 0;
  for (std::size_t at = 0; at < content.size();) {
    std::size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + at, end - at);
    at = end + 1;
    ++lineNumber;
    // Drops a CR left before the LF, so files with CR LF line ends read the same.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    if (line.starts_with("username=")) {
      read.user = line.substr(9);
    } else if (line.starts_with("password=")) {
      read.password = line.substr(9);
      hasPassword = true;
    } else {
      // Only the line number is reported, never the line, so a mistyped password line does not
      // show up in the message.
      problem = "line " + std::to_string(lineNumber) + " of the credentials file " + name +
                " is neither username=NAME nor password=SECRET";
      return false;
    }
  }
  // A file with only a user or only a password is accepted. A repeated key keeps its last value.
  if (!hasPassword && read.user.empty()) {
    problem = "the credentials file " + name + " has no username= or password= line";
    return false;
  }
  credentials = read;
  return true;
}
