// "RegServer" and "UnregServer" on Windows: the program's shortcut in the
// user's Start menu.
#include "registration.h"

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include "systemerror.h"

namespace {

std::filesystem::path ProgramsFolder() {
  PWSTR folder = nullptr;
  // The shell allocates the returned text, and it is freed once copied into the path; on failure,
  // the empty path tells callers there is no folder.
  if (FAILED(SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &folder))) return {};
  std::filesystem::path path(folder);
  CoTaskMemFree(folder);
  return path;
}

}  // namespace

std::filesystem::path DesktopEntryPath() {
  const std::filesystem::path programs = ProgramsFolder();
  return programs.empty() ? programs : programs / "Delvarine.lnk";
}

std::filesystem::path PackagedDesktopEntry() {
  // The installer's entry, in a folder of its own.
  const std::filesystem::path programs = ProgramsFolder();
  if (programs.empty()) return {};
  // std::filesystem::exists with an error code gives false, instead of throwing, when the check
  // fails.
  const std::filesystem::path installed = programs / "Delvarine" / "Delvarine.lnk";
  std::error_code ec;
  return std::filesystem::exists(installed, ec) ? installed : std::filesystem::path();
}

int RegisterDesktopEntry(const std::filesystem::path& executable, std::string& error,
                         std::string* note) {
  // When the installer's entry exists, no own shortcut is written; the call succeeds, with an
  // explanation in `note` when one is asked for.
  if (const std::filesystem::path packaged = PackagedDesktopEntry(); !packaged.empty()) {
    if (note != nullptr) {
      *note = "the installer's Start menu entry " + packaged.string() + " is there already";
    }
    return 0;
  }
  const std::filesystem::path entry = DesktopEntryPath();
  if (entry.empty()) {
    error = "delvarine: cannot find the Start menu folder";
    return 1;
  }
  // COM is set up for this call only. CoUninitialize runs only when this initialisation succeeded,
  // S_FALSE included, so a thread already in another apartment mode is left as it was.
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link));
  if (SUCCEEDED(result)) {
    link->SetPath(executable.c_str());
    link->SetWorkingDirectory(executable.parent_path().c_str());
    link->SetDescription(L"Delvarine");
    IPersistFile* file = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result)) {
      // The shortcut is written at the entry path, replacing any shortcut already there.
      result = file->Save(entry.c_str(), TRUE);
      file->Release();
    }
    link->Release();
  }
  if (SUCCEEDED(initialised)) CoUninitialize();
  if (FAILED(result)) {
    error = "delvarine: cannot write " + entry.string() + ": " +
            platform::SystemMessage(static_cast<DWORD>(result));
    return 1;
  }
  return 0;
}

void UnregisterDesktopEntry() {
  const std::filesystem::path entry = DesktopEntryPath();
  std::error_code ec;
  // The error code form means a missing shortcut, or one that cannot be removed, is passed over
  // without a report.
  if (!entry.empty()) std::filesystem::remove(entry, ec);
}
