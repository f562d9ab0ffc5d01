#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Standard output or error written without ever waiting for the other side:
// a stopped terminal, a paused pager or a full pipe take nothing for a while,
// and the program goes on. Files and the null device take everything at once.
class ConsoleStream {
 public:
  // `fd` is 1 or 2; it stays open and the shell's settings of it unchanged.
  explicit ConsoleStream(int fd);
  ~ConsoleStream();
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

  // A file or the null device: writes never wait, nothing need be dropped.
  bool NeverBlocks() const { return neverBlocks; }
  // Writes what the other side takes now: the bytes taken (0 when it takes
  // nothing now), or -1 once it is gone, with `reason` set.
  std::int64_t TryWrite(std::string_view bytes, std::string& reason);
  // Waits up to `timeout` until TryWrite may take more.
  void WaitForRoom(std::chrono::milliseconds timeout);
  // What a poll for room watches, or -1 where the system has none.
  int PollFd() const;

 private:
  struct System;
  std::unique_ptr<System> system;
  bool neverBlocks = false;
};
