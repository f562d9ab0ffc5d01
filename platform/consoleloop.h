#pragma once

#include <initializer_list>
#include <memory>
#include <string>

class ConsoleStream;

// Where a console command's main thread waits: for a wake-up from another
// thread, for an end request (Ctrl-C, the terminal or console window closed,
// termination, the session ending), or for room in an output. While it
// exists the end requests are its own: made before any thread starts, so
// that no other thread takes them; the previous handling comes back with
// its end. One at a time.
class ConsoleLoop {
 public:
  ConsoleLoop();
  ~ConsoleLoop();
  ConsoleLoop(const ConsoleLoop&) = delete;
  ConsoleLoop& operator=(const ConsoleLoop&) = delete;

  // Any thread: the next Wait returns at once with `woken`.
  void Wake();

  struct Result {
    bool woken = false;     // Wake() was called (the wake-up is taken)
    bool ended = false;     // an end request came
    std::string endReason;  // "ended by SIGINT", "ended by Ctrl-C", ...
    bool failed = false;    // the wait itself failed
  };
  // Waits up to `timeoutMs` (-1: no limit). `waitingOutputs` are streams
  // with something pending; room in one ends the wait too.
  Result Wait(int timeoutMs, std::initializer_list<const ConsoleStream*> waitingOutputs = {});

 private:
  struct System;
  std::unique_ptr<System> system;
};

namespace platform {

// Once at the start of the program: a closed pipe or a file-size limit is a
// failed write that the program reports, never a reason to die with a
// half-written log; the Windows console shows UTF-8.
void PrepareProcess();

}  // namespace platform
