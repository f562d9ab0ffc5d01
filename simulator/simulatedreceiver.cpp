/*
 * Runs the simulated receiver's sender thread. Start makes the virtual line and starts the thread;
 * Stop sets stopping under the mutex, wakes the thread and joins it. With a positive rate, lines
 * go out on a fixed schedule and are dropped while no reader listens. With a rate of zero the
 * thread floods, writing each line whole. Sent counts only lines that were written in full, under
 * the same mutex that Sent() reads.
 */
#include "simulatedreceiver.h"

#include <chrono>
#include <thread>

// At 4 lines per second the interval is 0.25 s; a zero or negative rate gives 0, which makes Send
// hand over to Flood.
SimulatedReceiver::SimulatedReceiver(ReceiverSimulator::Options options, double linesPerSecond)
    : simulator(options),
      interval(linesPerSecond > 0 ? 1.0 / linesPerSecond : 0.0),
      sent(options.numbers.size(), 0) {}

std::vector<long long> SimulatedReceiver::Sent() {
  std::lock_guard lock(mutex);
  return sent;
}

SimulatedReceiver::~SimulatedReceiver() { Stop(); }

bool SimulatedReceiver::Start(std::string& error) {
  if (!output.MakeVirtual(error)) return false;
  devicePath = output.ReaderPath();
  sender = std::thread([this] { Send(); });
  return true;
}

void SimulatedReceiver::Stop() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  if (sender.joinable()) sender.join();
}

bool SimulatedReceiver::ReaderListening() {
  // Only a reader that configured the line is listening, and only once it
  // has purged its input right after that.
  if (!output.ReaderListening()) {
    listeningSince.reset();
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!listeningSince) listeningSince = now;
  // listeningSince is cleared whenever the reader goes away, so each new reader must listen for a
  // full 100 ms before lines reach it.
  return now - *listeningSince >= std::chrono::milliseconds(100);
}

bool SimulatedReceiver::Stopping() {
  std::lock_guard lock(mutex);
  return stopping;
}

void SimulatedReceiver::Send() {
  if (interval <= 0) {
    Flood();
    return;
  }
  const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(interval));
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex);
  // wait_until returns true only once stopping is set. On a time-out, next moves on by one step,
  // so the schedule counts from the start time and not from when each line went out. The mutex is
  // held while writing and is released only during the wait.
  while (!wake.wait_until(lock, next, [this] { return stopping; })) {
    next += step;
    const ReceiverSimulator::Line line = simulator.Next();
    // The simulator advances even while nobody listens, so lines due in that time are lost, as
    // with a real receiver.
    if (!ReaderListening()) continue;
    const std::int64_t written = output.TryWrite(line.bytes);
    if (written == static_cast<std::int64_t>(line.bytes.size()) && line.transmitter >= 0) {
      ++sent[static_cast<std::size_t>(line.transmitter)];
    }
  }
}

void SimulatedReceiver::Flood() {
  // Every line goes out whole: a full line buffer holds the sender back.
  while (!Stopping()) {
    if (!ReaderListening()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const ReceiverSimulator::Line line = simulator.Next();
    std::size_t done = 0;
    while (done < line.bytes.size()) {
      const std::int64_t written = output.TryWrite(std::string_view(line.bytes).substr(done));
      if (written > 0) {
        done += static_cast<std::size_t>(written);
        continue;
      }
      // A negative result ends the thread. Zero means the line's buffer is full, so after checking
      // for a stop it waits up to 50 ms for room and tries the rest of the line again.
      if (written < 0) return;
      if (Stopping()) return;
      output.WaitWritable(50);
    }
    if (line.transmitter >= 0) {
      std::lock_guard lock(mutex);
      ++sent[static_cast<std::size_t>(line.transmitter)];
    }
  }
}
