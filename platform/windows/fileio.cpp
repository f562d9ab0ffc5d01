/*
 * Maps the core's descriptor-based file calls onto the C runtime and Win32. Descriptors come from
 * _wopen, or from a Win32 handle wrapped by _open_osfhandle, and helpers reach the handle again
 * through _get_osfhandle for positional reads, type queries and identity checks. Counts handed to
 * _read and _write are capped by Chunk, and Truncate turns the runtime's returned error into errno
 * so that every call reports failure as -1.
 */
#include "fileio.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>

#include "systemerror.h"

namespace platform {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The runtime's _read and _write report their count as an int, so a larger request moves at most
// INT_MAX bytes; for example, 3 GiB asked for becomes 2147483647, and the shorter count comes back
// to the caller.
unsigned Chunk(std::size_t count) {
  return count > INT_MAX ? INT_MAX : static_cast<unsigned>(count);
}

// Volume and file number: what says two names lead to one file (st_ino is
// always 0 here).
bool Identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0;
}

}  // namespace

// _O_EXCL makes the open fail when the name already exists, _O_APPEND puts every write at the end,
// and _O_NOINHERIT keeps the descriptor out of child processes.
int CreateNewFile(const char* path) {
  // The core's path texts are UTF-8 here.
  return _wopen(Wide(path).c_str(),
                _O_RDWR | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

int OpenForReading(const std::filesystem::path& path) {
  // Through the handle, so that a folder opens too and KindOf names it (the C
  // runtime refuses it with "Permission denied"); writers and deleters of the
  // file are not held up.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailWithLastError();
  // On success the descriptor owns the handle and _close will close it; on failure nothing owns
  // it, so it is closed here.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

std::int64_t WriteSome(int fd, const void* bytes, std::size_t count) {
  return _write(fd, bytes, Chunk(count));
}

std::int64_t ReadSome(int fd, void* bytes, std::size_t count) {
  return _read(fd, bytes, Chunk(count));
}

std::int64_t ReadAt(int fd, void* bytes, std::size_t count, std::int64_t offset) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // The 64-bit offset is split across the two DWORD halves; for example, offset 0x100000010 gives
  // Offset 0x10 and OffsetHigh 1.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (!ReadFile(handle, bytes, static_cast<DWORD>(Chunk(count)), &got, &at)) {
    // Reading at or past the end fails with ERROR_HANDLE_EOF on this handle; it is reported as 0
    // bytes, the end-of-file answer of _read.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    return FailWithLastError();
  }
  return got;
}

int SyncData(int fd) { return _commit(fd); }

int Truncate(int fd, std::int64_t size) {
  // _chsize_s returns its error instead of setting errno, so it is copied there to match the other
  // calls' -1 and errno.
  const errno_t error = _chsize_s(fd, size);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

int CloseFile(int fd) { return _close(fd); }

FileKind KindOf(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return FileKind::kUnknown;
  switch (GetFileType(handle)) {
    // Disk handles include folders opened by OpenForReading, told apart by the directory
    // attribute; if the attributes cannot be read, the kind is unknown.
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      if (!Identity(handle, info)) return FileKind::kUnknown;
      return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kFolder
                                                                     : FileKind::kRegular;
    }
    case FILE_TYPE_PIPE:
      return FileKind::kFifo;
    case FILE_TYPE_CHAR:
      return FileKind::kDevice;
    default:
      return FileKind::kUnknown;
  }
}

std::int64_t FileSize(int fd) { return _filelengthi64(fd); }

// True when the open file has no links left, when the path no longer exists, or when the path now
// leads to a different file (another volume serial or file index). False when either identity
// cannot be read.
bool IsNoLongerNamed(int fd, const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION open{};
  if (!Identity(HandleOf(fd), open)) return false;
  if (open.nNumberOfLinks == 0) return true;
  const HANDLE named =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Any other failure to open the name, for example access denied, is taken as the file still
    // being named.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  BY_HANDLE_FILE_INFORMATION now{};
  const bool known = Identity(named, now);
  CloseHandle(named);
  if (!known) return false;
  return now.dwVolumeSerialNumber != open.dwVolumeSerialNumber ||
         now.nFileIndexHigh != open.nFileIndexHigh || now.nFileIndexLow != open.nFileIndexLow;
}

bool ReplaceByRename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // MOVEFILE_REPLACE_EXISTING overwrites the target, and MOVEFILE_WRITE_THROUGH returns only once
  // the move is on disk, which is why SyncFolder does nothing.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  FailWithLastError();
  return false;
}

void SyncFolder(const std::filesystem::path&) {
  // The rename was written through (MOVEFILE_WRITE_THROUGH).
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

int FolderWriteError(const std::filesystem::path&) { return 0; }

bool IsTerminal(int fd) {
  // _isatty is true for NUL too; a console answers GetConsoleMode.
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(fd), &mode) != 0;
}

}  // namespace platform
