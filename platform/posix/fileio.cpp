/*
 * Thin POSIX wrappers over open, read, write, stat and related calls, each handing back the call's
 * own result. Every descriptor opened here is close-on-exec. SyncFolder ignores a folder it cannot
 * open.
 */
#include "fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

int CreateNewFile(const char* path) {
  // O_EXCL makes an existing name fail with EEXIST; the umask reduces the 0644 mode.
  return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
}

int OpenForReading(const std::filesystem::path& path) {
  // Non-blocking: a FIFO named as a log must not hang the open.
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

std::int64_t WriteSome(int fd, const void* bytes, std::size_t count) {
  return ::write(fd, bytes, count);
}

std::int64_t ReadSome(int fd, void* bytes, std::size_t count) { return ::read(fd, bytes, count); }

std::int64_t ReadAt(int fd, void* bytes, std::size_t count, std::int64_t offset) {
  return ::pread(fd, bytes, count, static_cast<off_t>(offset));
}

int SyncData(int fd) { return ::fdatasync(fd); }

int Truncate(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }

int CloseFile(int fd) { return ::close(fd); }

FileKind KindOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return FileKind::kUnknown;
  if (S_ISREG(status.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(status.st_mode)) return FileKind::kFolder;
  if (S_ISFIFO(status.st_mode)) return FileKind::kFifo;
  // Sockets, and anything else not matched above, are reported as devices.
  return FileKind::kDevice;
}

std::int64_t FileSize(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

bool IsNoLongerNamed(int fd, const std::filesystem::path& path) {
  struct stat open {};
  struct stat named {};
  if (::fstat(fd, &open) != 0) return false;
  // A link count of zero means the open file was deleted.
  if (open.st_nlink == 0) return true;
  // A stat failure other than a missing name or path part cannot decide the question, so the
  // answer is false.
  if (::stat(path.c_str(), &named) != 0) return errno == ENOENT || errno == ENOTDIR;
  return named.st_ino != open.st_ino || named.st_dev != open.st_dev;
}

bool ReplaceByRename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // On POSIX, rename replaces an existing `to` in one step.
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
  struct stat status {};
  // A name that does not exist is not read-only.
  return ::stat(path.c_str(), &status) == 0 && ::access(path.c_str(), W_OK) != 0;
}

int FolderWriteError(const std::filesystem::path& folder) {
  // Making a file needs both write and search permission on the folder, hence W_OK | X_OK.
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace platform
