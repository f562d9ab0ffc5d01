#include <windows.h>

#include <algorithm>

#include "serialport.h"
#include "systemerror.h"

// Reads are overlapped: one byte is asked for and the program waits for it
// itself, so that Interrupt() ends the wait at once and a read on a system
// that ignores the line's time-outs (Wine) still ends. What is already
// queued is read in one go.
struct SerialPort::System {
  HANDLE device = INVALID_HANDLE_VALUE;
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool pipe = false;  // the simulated receiver's line, no serial settings
  DCB savedSettings{};
  COMMTIMEOUTS savedTimeouts{};
  bool settingsSaved = false;
};

namespace {

std::string Describe(const char* operation, const std::string& path, DWORD error) {
  return std::string(operation) + " " + path + ": " + platform::SystemMessage(error);
}

// "COM12" as the system names it; a full name stays as it is.
std::wstring SystemName(const std::string& path) {
  if (path.size() > 3 && (path.compare(0, 3, "COM") == 0 || path.compare(0, 3, "com") == 0)) {
    return platform::Wide("\\\\.\\" + path);
  }
  return platform::Wide(path);
}

bool IsHangUp(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ||
         error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_DEV_NOT_EXIST ||
         error == ERROR_ACCESS_DENIED || error == ERROR_BAD_COMMAND || error == ERROR_GEN_FAILURE ||
         error == ERROR_DEVICE_REMOVED;
}

}  // namespace

SerialPort::SerialPort() : system(std::make_unique<System>()) {}

SerialPort::~SerialPort() {
  Close();
  CloseHandle(system->wake);
  CloseHandle(system->readDone);
}

bool SerialPort::OpenLine() {
  system->pipe = devicePath.rfind("\\\\.\\pipe\\", 0) == 0;
  // Exclusive: a second program gets ERROR_ACCESS_DENIED, the busy port. The
  // simulator's pipe only sends, so it is opened for reading alone.
  const DWORD access = system->pipe ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const HANDLE handle = CreateFileW(SystemName(devicePath).c_str(), access, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Fail(static_cast<int>(GetLastError()), false);
  if (!system->pipe) {
    const auto fail = [&] {
      const DWORD error = GetLastError();
      CloseHandle(handle);
      return Fail(static_cast<int>(error), true);
    };
    DCB current{};
    current.DCBlength = sizeof current;
    if (!GetCommState(handle, &current)) return fail();
    DCB settings = current;
    settings.BaudRate = baudRate;
    settings.ByteSize = static_cast<BYTE>(byteSize);
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    settings.fAbortOnError = FALSE;
    COMMTIMEOUTS currentTimeouts{};
    if (!GetCommTimeouts(handle, &currentTimeouts)) return fail();
    if (!SetCommState(handle, &settings)) return fail();
    // A larger driver queue is a wish; the driver may keep its own.
    SetupComm(handle, queueSize, queueSize);
    // A read returns on its first byte, or empty after the read time-out.
    // Time-outs left by another program ("return at once") would make the
    // reader spin: not taken, the line is refused.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = kReadTimeoutMs;
    if (!SetCommTimeouts(handle, &timeouts)) return fail();
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    if (!system->settingsSaved) {
      system->savedSettings = current;
      system->savedTimeouts = currentTimeouts;
      system->settingsSaved = true;
    }
  }
  system->device = handle;
  return true;
}

bool SerialPort::WaitForWake(int timeoutMs) {
  return WaitForSingleObject(system->wake, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}

ReadResult SerialPort::Read(std::span<std::uint8_t> buffer) {
  const HANDLE device = system->device;
  if (device == INVALID_HANDLE_VALUE) {
    // Open without a line: time out like a silent line instead of spinning.
    return WaitForWake(kReadTimeoutMs) ? ReadResult::Interrupted() : ReadResult::TimedOut();
  }
  if (WaitForSingleObject(system->wake, 0) == WAIT_OBJECT_0) return ReadResult::Interrupted();
  // What is queued already.
  DWORD queued = 0;
  if (system->pipe) {
    if (!PeekNamedPipe(device, nullptr, 0, nullptr, &queued, nullptr)) {
      const DWORD error = GetLastError();
      if (IsHangUp(error)) return ReadResult::LineLost("the line " + devicePath + " hung up");
      return ReadResult::LineLost(Describe("cannot read", devicePath, error));
    }
  } else {
    COMSTAT status{};
    DWORD errors = 0;
    if (!ClearCommError(device, &errors, &status)) {
      const DWORD error = GetLastError();
      // An unplugged USB adapter answers so.
      return ReadResult::LineLost(IsHangUp(error) ? "the line " + devicePath + " hung up"
                                                  : Describe("cannot read", devicePath, error));
    }
    queued = status.cbInQue;
  }
  const DWORD want = std::max<DWORD>(1, std::min<DWORD>(queued, static_cast<DWORD>(buffer.size())));
  OVERLAPPED read{};
  read.hEvent = system->readDone;
  ResetEvent(system->readDone);
  DWORD got = 0;
  bool woken = false;
  bool cancelled = false;
  if (!ReadFile(device, buffer.data(), want, &got, &read)) {
    DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) {
      if (IsHangUp(error)) return ReadResult::LineLost("the line " + devicePath + " hung up");
      return ReadResult::LineLost(Describe("cannot read", devicePath, error));
    }
    const HANDLE events[2] = {system->readDone, system->wake};
    const DWORD waited = WaitForMultipleObjects(2, events, FALSE, kReadTimeoutMs);
    if (waited != WAIT_OBJECT_0) {
      woken = waited == WAIT_OBJECT_0 + 1;
      cancelled = CancelIoEx(device, &read) != 0;
    }
    // A byte that came while the read was cancelled is kept.
    if (!GetOverlappedResult(device, &read, &got, TRUE)) {
      error = GetLastError();
      // Some drivers end a pending read so when their adapter is pulled out.
      if (error == ERROR_OPERATION_ABORTED && !cancelled) {
        return ReadResult::LineLost("the line " + devicePath + " hung up");
      }
      if (error != ERROR_OPERATION_ABORTED) {
        if (IsHangUp(error)) return ReadResult::LineLost("the line " + devicePath + " hung up");
        return ReadResult::LineLost(Describe("cannot read", devicePath, error));
      }
    }
  }
  if (got > 0) {
    if (woken) SetEvent(system->wake);  // the next read answers it
    return ReadResult::Data(got);
  }
  return woken ? ReadResult::Interrupted() : ReadResult::TimedOut();
}

void SerialPort::Interrupt() { SetEvent(system->wake); }

int SerialPort::PurgeReceive() {
  if (system->device == INVALID_HANDLE_VALUE) return 0;
  if (system->pipe) return 1;
  return PurgeComm(system->device, PURGE_RXCLEAR | PURGE_RXABORT) ? 1 : 0;
}

void SerialPort::ReleaseLine() {
  const HANDLE device = system->device;
  if (device == INVALID_HANDLE_VALUE || system->pipe) return;
  PurgeComm(device, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
  if (system->settingsSaved) {
    SetCommState(device, &system->savedSettings);
    SetCommTimeouts(device, &system->savedTimeouts);
  }
}

void SerialPort::CloseLine() {
  if (system->device != INVALID_HANDLE_VALUE) CloseHandle(system->device);
  system->device = INVALID_HANDLE_VALUE;
}

void SerialPort::ForgetWake() {
  system->settingsSaved = false;
  ResetEvent(system->wake);
}

std::string SerialPort::DeviceNumber() const {
  // Windows numbers no devices: the port's name stands for it, and the port
  // list's description (maker, serial number) tells two adapters apart.
  return devicePath;
}
