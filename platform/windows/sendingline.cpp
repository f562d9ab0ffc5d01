/*
 * Opens the line the simulated receiver is fed through: either a named pipe this process creates
 * and serves to one reader, or a device set to 2400 baud, 8N1, without flow control. On the pipe,
 * Listen starts an overlapped connect and Connected polls it without waiting, while a failed write
 * drops the reader and listens again. TryWrite waits only briefly: a device write ends after its
 * 50 ms timeout, and a pipe write is cancelled after 50 ms, counting what went in.
 */
#include "sendingline.h"

#include <windows.h>

#include <atomic>

#include "systemerror.h"

// Windows has no pseudo-terminals: the simulated receiver's line is a named
// pipe of this process, which the Windows serial line opens as it opens a
// port (without line settings).
struct SendingLine::System {
  HANDLE out = INVALID_HANDLE_VALUE;
  bool pipe = false;
  OVERLAPPED connect{};
  bool connecting = false;
  bool connected = false;

  // The event is reset first so an old signal is not taken as a new reader. ERROR_PIPE_CONNECTED
  // means a reader came before the call, and ERROR_IO_PENDING means the connect is waited for; any
  // other error leaves both flags false.
  void Listen() {
    connected = false;
    connecting = false;
    ResetEvent(connect.hEvent);
    if (ConnectNamedPipe(out, &connect)) {
      connected = true;
      return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) connected = true;
    if (error == ERROR_IO_PENDING) connecting = true;
  }
  bool Connected() {
    // The connect event is polled with a zero timeout, and GetOverlappedResult without waiting
    // reads the outcome of the finished connect.
    if (!connected && connecting && WaitForSingleObject(connect.hEvent, 0) == WAIT_OBJECT_0) {
      DWORD ignored = 0;
      connected = GetOverlappedResult(out, &connect, &ignored, FALSE) != 0;
      connecting = false;
    }
    return connected;
  }
  // The reader went away: wait for the next one.
  void Reconnect() {
    // Disconnecting frees the pipe's single instance so that a new reader can connect.
    DisconnectNamedPipe(out);
    Listen();
  }
};

SendingLine::SendingLine() : system(std::make_unique<System>()) {
  system->connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

SendingLine::~SendingLine() {
  if (system->out != INVALID_HANDLE_VALUE) {
    // The pending connect is cancelled, but until it has completed the system may still write into
    // `connect`.
    CancelIoEx(system->out, nullptr);
    // The system writes into `connect` until the cancelled wait has ended.
    if (system->connecting) {
      DWORD ignored = 0;
      GetOverlappedResult(system->out, &system->connect, &ignored, TRUE);
    }
    CloseHandle(system->out);
  }
  CloseHandle(system->connect.hEvent);
}

bool SendingLine::MakeVirtual(std::string& error) {
  // The counter gives each line of a process its own name; for example, process 4120 makes
  // \\.\pipe\delvarine-line-4120-1, then -2.
  static std::atomic<int> made{0};
  const std::string name = "\\\\.\\pipe\\delvarine-line-" + std::to_string(GetCurrentProcessId()) +
                           "-" + std::to_string(++made);
  // FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail if the name is already in use, and a limit
  // of one instance leaves a single reader at a time.
  system->out = CreateNamedPipeW(
      platform::Wide(name).c_str(),
      PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0, nullptr);
  if (system->out == INVALID_HANDLE_VALUE) {
    error = "cannot create a line for the simulated receiver: " +
            platform::SystemMessage(GetLastError());
    return false;
  }
  system->pipe = true;
  system->Listen();
  readerPath = name;
  return true;
}

bool SendingLine::OpenDevice(const std::string& path, std::string& error) {
  const std::string name =
      path.rfind("COM", 0) == 0 || path.rfind("com", 0) == 0 ? "\\\\.\\" + path : path;
  system->out = CreateFileW(platform::Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (system->out == INVALID_HANDLE_VALUE) {
    error = "cannot open " + path + ": " + platform::SystemMessage(GetLastError());
    return false;
  }
  DCB settings{};
  settings.DCBlength = sizeof settings;
  // When the handle gives no comm state, the settings are left alone and the open still succeeds.
  if (GetCommState(system->out, &settings)) {
    settings.BaudRate = 2400;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    SetCommState(system->out, &settings);
    COMMTIMEOUTS timeouts{};
    timeouts.WriteTotalTimeoutConstant = 50;  // a full line takes nothing for a while
    SetCommTimeouts(system->out, &timeouts);
  }
  readerPath = path;
  return true;
}

std::int64_t SendingLine::TryWrite(std::string_view bytes) {
  if (!system->pipe) {
    DWORD written = 0;
    if (!WriteFile(system->out, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr)) {
      // On a timeout the bytes already written are counted; any other failure gives -1.
      return GetLastError() == ERROR_TIMEOUT ? static_cast<std::int64_t>(written) : -1;
    }
    return written;
  }
  // With no reader yet, nothing is taken, which is not an error.
  if (!system->Connected()) return 0;
  OVERLAPPED write{};
  write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD written = 0;
  bool ok =
      WriteFile(system->out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &write);
  if (!ok && GetLastError() == ERROR_IO_PENDING) {
    // A full pipe: what goes in within a moment counts, the rest waits.
    if (WaitForSingleObject(write.hEvent, 50) != WAIT_OBJECT_0) CancelIoEx(system->out, &write);
    // After a cancel, the wait for the result is still needed before `write` leaves scope; a write
    // aborted by the cancel counts, together with what it wrote.
    ok = GetOverlappedResult(system->out, &write, &written, TRUE) != 0 ||
         GetLastError() == ERROR_OPERATION_ABORTED;
  }
  CloseHandle(write.hEvent);
  if (!ok) {
    // Any other failure, for example a reader that closed its end, drops that reader and listens
    // again, and 0 bytes are reported.
    system->Reconnect();
    return 0;
  }
  return written;
}

void SendingLine::WaitWritable(int timeoutMs) {
  if (system->pipe && !system->Connected()) {
    // Without a reader, the wait ends early when one connects; otherwise, with no signal for room,
    // the full timeout is slept.
    WaitForSingleObject(system->connect.hEvent, static_cast<DWORD>(timeoutMs));
    return;
  }
  Sleep(static_cast<DWORD>(timeoutMs));
}

// A device always counts as having a reader.
bool SendingLine::ReaderListening() const { return !system->pipe || system->Connected(); }

int SendingLine::Unread() const { return -1; }

namespace platform {
bool HasPseudoTerminals() { return false; }
}  // namespace platform
