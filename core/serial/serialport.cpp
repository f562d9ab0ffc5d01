/*
 * Opens, reopens and closes the receiver line, leaving the system calls to the platform layer's
 * members. Open and Reconnect both end in NoteIdentity, which records the device's number and
 * description. On a reconnect to a different device, NoteIdentity also leaves a message that
 * TakeDeviceChange hands out once. Open clears that state first, so Open itself never reports a
 * change.
 */
#include "serialport.h"

#include <utility>

#include "openproblem.h"
#include "portcatalog.h"

int SerialPort::Open(const std::string& path) {
  Close();
  devicePath = path;
  problem = {};
  lastError.clear();
  deviceNumber.clear();
  deviceDescription.clear();
  deviceChange.clear();
  if (!path.empty() && !OpenLine()) return 0;
  if (!path.empty()) NoteIdentity();
  opened = 1;
  return 1;
}

void SerialPort::NoteIdentity() {
  const std::string before = deviceNumber;
  const std::string beforeDescription = deviceDescription;
  deviceNumber = DeviceNumber();
  deviceDescription = PortCatalog().Describe(devicePath);
  // After Open the earlier number is empty, so only a reconnect can report a change.
  if (before.empty()) return;
  // An adapter that comes back under another number is still the same one
  // when its maker, product and serial number say so.
  const bool same = !deviceDescription.empty() && !beforeDescription.empty()
                        ? deviceDescription == beforeDescription
                        : deviceNumber == before;
  // When both descriptions exist they decide: 188:0 coming back as 188:1 with the same description
  // counts as the same device.
  if (same) return;
  const auto describe = [](const std::string& number, const std::string& description) {
    return "device " + number + (description.empty() ? std::string() : " (" + description + ")");
  };
  deviceChange = "was " + describe(before, beforeDescription) + ", now " +
                 describe(deviceNumber, deviceDescription);
}

// Returns the message and clears it, so each change is taken only once.
std::string SerialPort::TakeDeviceChange() { return std::exchange(deviceChange, {}); }

bool SerialPort::Fail(int error, bool configuring) {
  problem = DiagnoseOpenFailure(devicePath, error, configuring);
  lastError = EnglishMessage(problem);
  return false;
}

bool SerialPort::Reconnect() {
  CloseLine();
  if (devicePath.empty()) return false;
  if (WaitForWake(kReadTimeoutMs)) return false;
  if (!OpenLine()) return false;
  NoteIdentity();
  return true;
}

int SerialPort::Close() {
  ReleaseLine();
  opened = 0;
  CloseLine();
  // Forget a wake-up nobody consumed, so the next run starts clean.
  ForgetWake();
  return 1;
}
