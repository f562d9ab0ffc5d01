/*
 * Turns Win32 error codes into readable text and into errno values, and converts text between
 * UTF-8 and the system's UTF-16. SystemMessage asks the system for the message, converts it with
 * Utf8 and trims its tail. FailWithLastError maps GetLastError through ErrnoFromSystem for callers
 * that report failure as -1 with errno set.
 */
#include "systemerror.h"

#include <cerrno>

namespace platform {

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text itself and stores its
  // address through the buffer argument, hence the cast of &text; LocalFree must release it.
  DWORD length = FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) {
    // Language 0 lets the system fall back through its own order of languages when no US English
    // text exists for this code.
    length =
        FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  }
  if (length == 0) return "system error " + std::to_string(error);
  std::wstring message(text, length);
  LocalFree(text);
  // Trailing CR, LF, periods and spaces are dropped, so a message ending in a period and CR LF
  // becomes a bare phrase that callers can append to.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return Utf8(message);
}

int ErrnoFromSystem(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    // Any code not listed here is reported as a general I/O error.
    default:
      return EIO;
  }
}

int FailWithLastError() {
  errno = ErrnoFromSystem(GetLastError());
  return -1;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  // The first call, with no output buffer, only measures the result in UTF-16 units; the second
  // fills a string of exactly that size.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace platform
