#include "consoleloop.h"

#include <windows.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "consolestream.h"

namespace {

// The handler runs on a thread of the system's; it only records the request
// and wakes the loop.
std::atomic<DWORD> endRequest{0};
std::atomic<bool> requested{false};
HANDLE wakeEvent = nullptr;
HANDLE loopEnded = nullptr;

BOOL WINAPI TakeEndRequest(DWORD type) {
  endRequest.store(type);
  requested.store(true);
  if (wakeEvent != nullptr) SetEvent(wakeEvent);
  // Windows ends the process once the handler of a closed console window or
  // an ending session returns: it waits (up to the system's bound) until the
  // run has ended and its log is kept.
  if ((type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) &&
      loopEnded != nullptr) {
    WaitForSingleObject(loopEnded, 4500);
  }
  return TRUE;
}

const char* Describe(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
      return "ended by Ctrl-C";
    case CTRL_BREAK_EVENT:
      return "ended by Ctrl-Break";
    case CTRL_CLOSE_EVENT:
      return "ended by closing the console window";
    case CTRL_LOGOFF_EVENT:
      return "ended by the user's logoff";
    default:
      return "ended by the system's shutdown";
  }
}

}  // namespace

struct ConsoleLoop::System {};

ConsoleLoop::ConsoleLoop() : system(std::make_unique<System>()) {
  wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  loopEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  requested.store(false);
  SetConsoleCtrlHandler(TakeEndRequest, TRUE);
}

ConsoleLoop::~ConsoleLoop() {
  if (loopEnded != nullptr) SetEvent(loopEnded);
  SetConsoleCtrlHandler(TakeEndRequest, FALSE);
  // The handler may still be waiting on the events; they stay for the life
  // of the process.
}

void ConsoleLoop::Wake() { SetEvent(wakeEvent); }

ConsoleLoop::Result ConsoleLoop::Wait(int timeoutMs,
                                      std::initializer_list<const ConsoleStream*> waitingOutputs) {
  // Room in an output is not signalled: a pending output is looked at again
  // soon.
  constexpr int kOutputRecheckMs = 50;
  DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (waitingOutputs.size() > 0 && (timeoutMs < 0 || timeoutMs > kOutputRecheckMs)) {
    timeout = kOutputRecheckMs;
  }
  Result result;
  const DWORD waited = WaitForSingleObject(wakeEvent, timeout);
  if (waited == WAIT_FAILED) result.failed = true;
  if (requested.exchange(false)) {
    result.ended = true;
    result.endReason = Describe(endRequest.load());
  } else if (waited == WAIT_OBJECT_0) {
    result.woken = true;
  }
  return result;
}

namespace platform {

void PrepareProcess() {
  // The program's texts are UTF-8; the console gets back its own code page
  // at the end, for the programs that run in it after this one.
  static const UINT shellOutputPage = GetConsoleOutputCP();
  if (shellOutputPage != 0 && shellOutputPage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit([] { SetConsoleOutputCP(shellOutputPage); });
  }
  std::setlocale(LC_ALL, ".UTF-8");
}

}  // namespace platform
