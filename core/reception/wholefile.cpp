#include "wholefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileio.h"

std::string WriteFileWhole(const std::filesystem::path& path, std::string_view content,
                           const LogFileCalls& calls) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  // A copy left by a crash is ours to replace.
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  const int fd = calls.create(temporary.string().c_str());
  if (fd < 0) return "cannot write " + path.string() + ": " + std::strerror(errno);
  // The copy is closed before it is removed: Windows removes no open file.
  bool open = true;
  const auto failed = [&](const std::string& what) {
    const std::string reason = std::strerror(errno);
    if (open) calls.close(fd);
    open = false;
    std::filesystem::remove(temporary, ignored);
    return what + ": " + reason;
  };
  std::string_view rest = content;
  while (!rest.empty()) {
    const std::int64_t n = calls.write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return failed("cannot write " + path.string());
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // On the disk before it replaces the old file, so a power cut leaves one
  // of the two whole; a failing stick or share says so here or at the close.
  if (calls.fdatasync(fd) != 0) return failed("cannot write " + path.string());
  open = false;
  if (calls.close(fd) != 0 && errno != EINTR) return failed("cannot write " + path.string());
  if (!platform::ReplaceByRename(temporary, path)) {
    return failed("cannot replace " + path.string());
  }
  // The rename itself reaches the disk with the folder.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  platform::SyncFolder(folder);
  return {};
}
