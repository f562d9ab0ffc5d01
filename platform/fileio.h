#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// Files as the program needs them on every system: descriptors of the C
// runtime, opened in binary mode with the system's own (wide on Windows)
// paths, 64-bit offsets, writes that reach the disk on request. Failures
// return -1 (or false) with errno set.
namespace platform {

// A new file for reading and appending; never an existing one.
int CreateNewFile(const char* path);
int OpenForReading(const std::filesystem::path& path);

std::int64_t WriteSome(int fd, const void* bytes, std::size_t count);
std::int64_t ReadSome(int fd, void* bytes, std::size_t count);
// Reads at `offset`, the descriptor's own position aside.
std::int64_t ReadAt(int fd, void* bytes, std::size_t count, std::int64_t offset);
int SyncData(int fd);
int Truncate(int fd, std::int64_t size);
int CloseFile(int fd);

enum class FileKind { kRegular, kFolder, kFifo, kDevice, kUnknown };
FileKind KindOf(int fd);
// The size of the open file, or -1.
std::int64_t FileSize(int fd);
inline bool IsRegularFile(int fd) { return KindOf(fd) == FileKind::kRegular; }
// The file `fd` has open is no longer the one named `path`: deleted, or
// another file put in its place.
bool IsNoLongerNamed(int fd, const std::filesystem::path& path);
// Puts `from` in the place of `to`, replacing it. False with errno set.
bool ReplaceByRename(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes the names in `folder` (a rename, a new file) reach the disk.
void SyncFolder(const std::filesystem::path& folder);
// `path` exists and this user may not write it.
bool IsReadOnlyFile(const std::filesystem::path& path);

// 0 when this user may make files in `folder`, else the errno value why not.
// Windows says it only when a file is made.
int FolderWriteError(const std::filesystem::path& folder);

bool IsTerminal(int fd);

}  // namespace platform
