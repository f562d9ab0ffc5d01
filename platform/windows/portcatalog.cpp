/*
 * Lists serial ports by COM number. First it reads the Ports device class through SetupAPI,
 * joining friendly name, maker and USB serial number into a description. Then it reads the DOS
 * device names, for ports no driver lists, which are added without a description. A map keyed by
 * number removes duplicates and returns the list in ascending order. Describe runs the whole
 * listing on each call, and the remaining lookups only normalise or pass the path through.
 */
#include "portcatalog.h"

// clang-format off
#include <windows.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <cwctype>
#include <map>

#include "systemerror.h"

namespace {

std::string Property(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t text[512] = {};
  // The size passed leaves the last wide character zero, so the text is always terminated; a
  // missing property, or one longer than the buffer, gives an empty string.
  if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr,
                                         reinterpret_cast<BYTE*>(text),
                                         sizeof text - sizeof(wchar_t), nullptr)) {
    return {};
  }
  return platform::Utf8(text);
}

std::string PortName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
  const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[64] = {};
  // As in Property, the last wide character is held back for the terminator, and only a REG_SZ
  // value is taken.
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const LONG read =
      RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? platform::Utf8(name) : std::string();
}

// The serial number a USB device carries in its instance id
// (USB\VID_0403&PID_6001\A12345, FTDIBUS\VID_0403+PID_6001+A12345A\0000).
std::string SerialNumber(HDEVINFO devices, SP_DEVINFO_DATA& device) {
  wchar_t id[512] = {};
  if (!SetupDiGetDeviceInstanceIdW(devices, &device, id, 511, nullptr)) return {};
  const std::string instance = platform::Utf8(id);
  // For FTDIBUS\VID_0403+PID_6001+A12345A\0000, the text between the last '+' and the last
  // backslash gives A12345A.
  if (instance.rfind("FTDIBUS\\", 0) == 0) {
    const std::size_t plus = instance.rfind('+');
    const std::size_t slash = instance.rfind('\\');
    if (plus != std::string::npos && slash != std::string::npos && plus < slash) {
      return instance.substr(plus + 1, slash - plus - 1);
    }
  }
  if (instance.rfind("USB\\", 0) == 0) {
    // For USB\VID_0403&PID_6001\A12345, the part after the last backslash gives A12345.
    const std::string last = instance.substr(instance.rfind('\\') + 1);
    // Windows makes up ids with '&' for devices that have no serial number.
    if (last.find('&') == std::string::npos) return last;
  }
  return {};
}

// Strips a leading \\.\, ignores case, and needs "COM" followed by digits only. \\.\com12 gives
// 12, while COM, COM1A and COM0 give 0, meaning not a port. The check before each digit stops at
// five digits.
int ComNumber(const std::string& name) {
  std::string upper = name;
  if (upper.rfind("\\\\.\\", 0) == 0) upper = upper.substr(4);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper.size() < 4 || upper.compare(0, 3, "COM") != 0) return 0;
  int number = 0;
  for (std::size_t i = 3; i < upper.size(); ++i) {
    if (upper[i] < '0' || upper[i] > '9' || number > 9999) return 0;
    number = number * 10 + (upper[i] - '0');
  }
  return number;
}

SerialDevice Device(int number, std::string description) {
  const std::string name = "COM" + std::to_string(number);
  return {DefaultDevicePath(number), name, name, std::move(description)};
}

}  // namespace

PortCatalog::PortCatalog(std::filesystem::path rootFolder) : root(std::move(rootFolder)) {}

std::vector<SerialDevice> PortCatalog::List() const {
  std::map<int, SerialDevice> found;  // by COM number
  // The ports' class: names, makers and serial numbers.
  const HDEVINFO devices =
      SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices != INVALID_HANDLE_VALUE) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // The enumeration ends at the first index SetupDiEnumDeviceInfo cannot fill.
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
      const int number = ComNumber(PortName(devices, device));
      if (number == 0) continue;
      std::string description = Property(devices, device, SPDRP_FRIENDLYNAME);
      const std::string maker = Property(devices, device, SPDRP_MFG);
      const std::string serial = SerialNumber(devices, device);
      // Parts are joined with ", " and empty ones are skipped, giving for example "Friendly name,
      // Maker, serial A12345".
      if (!maker.empty()) description += (description.empty() ? "" : ", ") + maker;
      if (!serial.empty()) description += (description.empty() ? "" : ", ") + ("serial " + serial);
      found[number] = Device(number, description);
    }
    SetupDiDestroyDeviceInfoList(devices);
  }
  // Every COM name the system knows, for ports no driver lists (Wine's).
  std::wstring names(65536, L'\0');
  const DWORD length = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
  for (std::size_t at = 0; at < length && names[at] != L'\0';) {
    const std::wstring name(names.c_str() + at);
    at += name.size() + 1;
    const int number = ComNumber(platform::Utf8(name));
    // A number already found keeps its SetupAPI description.
    if (number != 0 && found.count(number) == 0) found[number] = Device(number, {});
  }
  std::vector<SerialDevice> list;
  for (auto& [number, device] : found) list.push_back(std::move(device));
  return list;
}

// Returns an empty string when the path is no COM name or the port is not listed now.
std::string PortCatalog::Describe(const std::string& path) const {
  const int number = ComNumber(path);
  if (number == 0) return {};
  for (const SerialDevice& device : List()) {
    if (ComNumber(device.name) == number) return device.description;
  }
  return {};
}

std::string PortCatalog::StableName(const std::string& path) const { return path; }

std::string PortCatalog::DescribeKernelName(const std::string&) const { return {}; }

bool PortCatalog::HasHardware(const std::string&) const { return true; }

// Normalises a path to the bare upper-case name, for example \\.\com7 to COM7, or gives an empty
// string.
std::string PortCatalog::KernelNameOf(const std::string& path) const {
  const int number = ComNumber(path);
  return number == 0 ? std::string() : "COM" + std::to_string(number);
}

std::string DefaultDevicePath(int number) { return "\\\\.\\COM" + std::to_string(number); }
