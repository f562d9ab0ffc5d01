#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The sending end of a receiver line, for the simulator: a line made inside
// this machine that a reader opens by name (a pseudo-terminal; on Windows a
// named pipe, which only this program's reader opens), or a serial device
// opened for writing.
class SendingLine {
 public:
  SendingLine();
  ~SendingLine();
  SendingLine(const SendingLine&) = delete;
  SendingLine& operator=(const SendingLine&) = delete;

  // A line of its own; ReaderPath() is what a reader opens. False with
  // `error` set when it cannot be made.
  bool MakeVirtual(std::string& error);
  // The serial device at `path`, set to the receiver's line settings.
  bool OpenDevice(const std::string& path, std::string& error);
  const std::string& ReaderPath() const { return readerPath; }

  // Writes what the line takes now: the bytes taken (0 when it is full), or
  // -1 when it is gone.
  std::int64_t TryWrite(std::string_view bytes);
  // Waits up to `timeoutMs` for room.
  void WaitWritable(int timeoutMs);
  // A reader has opened the virtual line and set it up; always true for a
  // device.
  bool ReaderListening() const;
  // Bytes sent on the virtual line that the reader has not taken yet, or -1
  // when that cannot be known.
  int Unread() const;

 private:
  struct System;
  std::unique_ptr<System> system;
  std::string readerPath;
};

namespace platform {
// Whether MakeVirtual gives a terminal that any program can open
// (`delvarine simulate --pty`).
bool HasPseudoTerminals();
}  // namespace platform
