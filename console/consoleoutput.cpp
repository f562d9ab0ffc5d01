/*
 * Writes console lines through a bounded buffer without ever waiting. Append queues or drops
 * lines, Flush writes whatever the stream takes now, and Drain repeats Flush until a deadline.
 * Dropped lines are counted, and one note replaces them once there is room again.
 */
#include "consoleoutput.h"

ConsoleOutput::ConsoleOutput(int outputFd, std::size_t bufferCapacity)
    : stream(outputFd), neverBlocks(stream.NeverBlocks()), capacity(bufferCapacity) {}

ConsoleOutput::~ConsoleOutput() = default;

namespace {

std::string NotShownNote(std::int64_t lines) {
  // Appended rather than "[" + ...: gcc 12 at -O3 warns falsely (-Wrestrict)
  // about a literal put before a string.
  std::string note(1, '[');
  note += std::to_string(lines);
  note += " lines not shown: the output was blocked; the log has them all]\n";
  return note;
}

}  // namespace

void ConsoleOutput::Append(std::string_view line) {
  if (closed) return;
  // Once everything queued is written, the buffer is emptied, so `pendingStart` does not grow
  // without bound.
  if (pendingStart > 0 && pendingStart == pending.size()) {
    pending.clear();
    pendingStart = 0;
  }
  // Once there is room again the note goes where the lines were left out.
  if (neverBlocks && pending.size() - pendingStart + line.size() > capacity) Flush();
  const std::string note = droppedSinceNote > 0 ? NotShownNote(droppedSinceNote) : std::string();
  // Example: capacity 100, 90 bytes waiting and a 20-byte line: the line is dropped and counted,
  // and the note waits for a later line.
  if (pending.size() - pendingStart + note.size() + line.size() > capacity && !neverBlocks) {
    ++droppedSinceNote;
    ++droppedTotal;
    return;
  }
  pending += note;
  droppedSinceNote = 0;
  pending += line;
}

ConsoleOutput::State ConsoleOutput::Flush() {
  if (closed) return State::kClosed;
  for (;;) {
    if (pendingStart == pending.size()) {
      pending.clear();
      pendingStart = 0;
      if (droppedSinceNote == 0) return State::kFlowing;
      // Everything queued went out and nothing came after the gap.
      pending = NotShownNote(droppedSinceNote);
      droppedSinceNote = 0;
    }
    const std::int64_t n =
        stream.TryWrite(std::string_view(pending).substr(pendingStart), closeReason);
    if (n > 0) {
      pendingStart += static_cast<std::size_t>(n);
      continue;
    }
    // A write of 0 means the other side takes nothing now. Any negative result closes the output
    // for good.
    if (n == 0) return State::kFlowing;
    closed = true;
    pending.clear();
    pendingStart = 0;
    return State::kClosed;
  }
}

ConsoleOutput::State ConsoleOutput::Drain(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const State state = Flush();
    if (state == State::kClosed || !HasPending()) return state;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Drain returns when the deadline passes, even with lines still pending.
    if (left.count() <= 0) return state;
    stream.WaitForRoom(left);
  }
}
