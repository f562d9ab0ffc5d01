#include "consolestream.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "systemerror.h"

// A console or a pipe can hold a write for as long as the user keeps a
// selection in the console window or the reader of the pipe sleeps, and
// Windows has no non-blocking writes to them: a thread of its own writes,
// and the program only ever fills its buffer.
struct ConsoleStream::System {
  static constexpr std::size_t kBuffer = 64 * 1024;

  HANDLE handle = INVALID_HANDLE_VALUE;
  std::mutex mutex;
  std::condition_variable changed;
  std::string buffer;  // guarded by `mutex`
  bool writing = false;
  bool gone = false;
  bool ending = false;
  std::string reason;
  std::thread writer;

  void Write() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return ending || !buffer.empty(); });
      if (buffer.empty()) return;
      std::string chunk;
      chunk.swap(buffer);
      writing = true;
      lock.unlock();
      std::size_t done = 0;
      DWORD error = 0;
      while (done < chunk.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, chunk.data() + done, static_cast<DWORD>(chunk.size() - done),
                       &written, nullptr)) {
          error = GetLastError();
          break;
        }
        done += written;
      }
      lock.lock();
      writing = false;
      if (error != 0) {
        gone = true;
        reason = platform::SystemMessage(error);
        buffer.clear();
      }
      changed.notify_all();
      if (gone) return;
    }
  }
};

ConsoleStream::ConsoleStream(int fd) : system(std::make_unique<System>()) {
  system->handle = GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  const DWORD type = GetFileType(system->handle);
  DWORD mode = 0;
  neverBlocks = type == FILE_TYPE_DISK ||
                (type == FILE_TYPE_CHAR && GetConsoleMode(system->handle, &mode) == 0);
  if (!neverBlocks) system->writer = std::thread([this] { system->Write(); });
}

ConsoleStream::~ConsoleStream() {
  if (!system->writer.joinable()) return;
  bool written = false;
  {
    std::unique_lock lock(system->mutex);
    system->ending = true;
    system->changed.notify_all();
    // What was taken reaches the console or pipe before the program ends,
    // unless it holds the writer for long.
    written = system->changed.wait_for(lock, std::chrono::seconds(2), [&] {
      return system->gone || (system->buffer.empty() && !system->writing);
    });
  }
  if (written) {
    system->writer.join();
    return;
  }
  // A writer held by a frozen console keeps its state: the process is ending.
  system->writer.detach();
  static_cast<void>(system.release());
}

std::int64_t ConsoleStream::TryWrite(std::string_view bytes, std::string& reason) {
  if (neverBlocks) {
    DWORD written = 0;
    if (!WriteFile(system->handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr)) {
      reason = platform::SystemMessage(GetLastError());
      return -1;
    }
    return written;
  }
  std::lock_guard lock(system->mutex);
  if (system->gone) {
    reason = system->reason;
    return -1;
  }
  const std::size_t room = System::kBuffer - std::min(System::kBuffer, system->buffer.size());
  const std::size_t taken = std::min(room, bytes.size());
  system->buffer.append(bytes.substr(0, taken));
  if (taken > 0) system->changed.notify_all();
  return static_cast<std::int64_t>(taken);
}

void ConsoleStream::WaitForRoom(std::chrono::milliseconds timeout) {
  if (neverBlocks) return;
  std::unique_lock lock(system->mutex);
  system->changed.wait_for(lock, timeout,
                           [&] { return system->gone || system->buffer.size() < System::kBuffer; });
}

int ConsoleStream::PollFd() const { return -1; }
