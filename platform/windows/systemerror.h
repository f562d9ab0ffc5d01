#pragma once

#include <windows.h>

#include <string>

namespace platform {

// The system's words for a Win32 error, in English where Windows has them,
// as UTF-8 without the trailing line break.
std::string SystemMessage(DWORD error);
// The errno value that carries the same meaning to the shared code.
int ErrnoFromSystem(DWORD error);
// Sets errno from GetLastError() and returns -1, for the calls that report so.
int FailWithLastError();

// UTF-8 and the system's UTF-16.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

}  // namespace platform
