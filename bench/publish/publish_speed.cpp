// Publishing's figures: lines per second from a pseudo-terminal through the
// program and a broker to a subscriber, at line speed and in a flood; the
// time from a line's LF to its arrival at the subscriber (median, maximum);
// the reader's CPU time with publishing and without.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "publish/brokerfixture.h"
#include "stationtable.h"

namespace {

using namespace std::chrono_literals;

// A run without a subscriber fills only `cpuSeconds`. `published` counts only messages whose time
// could be read.
struct Figures {
  std::size_t published = 0;
  double linesPerSecond = 0;
  double medianMs = 0;
  double maximumMs = 0;
  double cpuSeconds = 0;
};

// Counts LF bytes. In an unpublished run the reader's standard output stands in for the subscriber
// as the measure of progress.
std::size_t CountLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Example: 2 seconds and 500000 microseconds give 2.5.
double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// One reading of `lines` lines (`rate` a second, 0: as fast as they go;
// `realtime`: paced at 2400 bit/s), published when `port` is not 0.
Figures Run(const std::filesystem::path& dir, int lines, int rate, bool realtime, int port) {
  // Each run starts from empty directories, because the with and without runs of every case reuse
  // the same paths.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sim");
  std::filesystem::create_directories(dir / "read");
  std::filesystem::create_directories(dir / "logs");
  std::unique_ptr<Subscriber> subscriber;
  // The subscriber is in place before the simulator starts, so no published line arrives unseen.
  // The `+` takes any station under the prefix `b`.
  if (port != 0) {
    subscriber = std::make_unique<Subscriber>(port, "b/+/reception");
    if (!subscriber->WaitSubscribed()) throw std::runtime_error("the subscriber cannot subscribe");
  }
  std::vector<std::string> simulate = {"simulate", "--pty", "--lines", std::to_string(lines),
                                       "--tx",     "1234"};
  if (rate > 0) simulate.insert(simulate.end(), {"--rate", std::to_string(rate)});
  if (realtime) simulate.push_back("--realtime");
  Program simulator(dir / "sim", simulate);
  std::string device;
  // Waits for a complete line holding the device path. Example: "... /dev/pts/7\n" yields
  // "/dev/pts/7".
  if (!WaitForFiles(dir / "sim", [&] {
        const std::string out = simulator.Stdout();
        const std::size_t at = out.find("/dev/pts/");
        if (at == std::string::npos || out.find('\n', at) == std::string::npos) return false;
        device = out.substr(at, out.find('\n', at) - at);
        return true;
      })) {
    throw std::runtime_error("the simulator gives no device");
  }
  std::vector<std::string> read = {"read", device,      "--tx",
                                   "1234", "--log-dir", (dir / "logs").string()};
  if (port != 0) {
    read.insert(read.end(), {"--publish", "mqtt://127.0.0.1:" + std::to_string(port) + "/b",
                             "--station", "bench"});
  }
  Program reader(dir / "read", read);
  // The simulator exits once all its lines are written. Paced runs need this long: 400 lines at 20
  // a second take 20 s.
  if (simulator.Wait(3600s) != 0) throw std::runtime_error("the simulator failed");
  Figures figures;
  if (subscriber) {
    // The result of this wait is not checked, so a timeout still yields figures from whatever
    // arrived.
    subscriber->WaitFor(
        [&](const auto& messages) { return messages.size() >= static_cast<std::size_t>(lines); },
        600s);
  } else {
    WaitForFiles(
        dir / "read",
        [&] { return CountLines(reader.Stdout()) >= static_cast<std::size_t>(lines); }, 600s);
  }
  // The reader is stopped only after every line has been counted, so its CPU time covers the whole
  // run. That time is user plus system.
  reader.Signal(SIGTERM);
  rusage usage{};
  reader.Wait(60s, &usage);
  figures.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (!subscriber) return figures;

  std::vector<double> latencies;
  std::int64_t firstLine = 0;
  std::int64_t lastArrival = 0;
  for (const Subscriber::Message& message : subscriber->Messages()) {
    const std::optional<JsonFields> fields = ParseJsonFields(message.payload);
    if (!fields || !fields->contains("time")) continue;
    // Both the stamp and the arrival are in milliseconds since the epoch, so their difference is
    // the latency from LF to arrival.
    const std::optional<std::int64_t> stamped = ParseIsoTime(fields->at("time").text);
    if (!stamped) continue;
    const std::int64_t arrived =
        std::chrono::duration_cast<std::chrono::milliseconds>(message.arrived.time_since_epoch())
            .count();
    // `firstLine` is the stamp of the first readable message in arrival order, not the smallest
    // stamp.
    if (latencies.empty()) firstLine = *stamped;
    lastArrival = std::max(lastArrival, arrived);
    latencies.push_back(static_cast<double>(arrived - *stamped));
  }
  figures.published = latencies.size();
  if (latencies.empty()) return figures;
  std::sort(latencies.begin(), latencies.end());
  // With an even count this takes the upper middle: for 4 latencies it takes index 2.
  figures.medianMs = latencies[latencies.size() / 2];
  figures.maximumMs = latencies.back();
  // Example: 400 messages from the first stamp to the last arrival over 20000 ms give 20 lines/s.
  // The divisor is never below 1 ms.
  figures.linesPerSecond = static_cast<double>(latencies.size()) * 1000.0 /
                           static_cast<double>(std::max<std::int64_t>(1, lastArrival - firstLine));
  return figures;
}

}  // namespace

int main() {
  TempDir dir;
  // A flood must not overflow the broker's queue for the subscriber.
  Broker broker(dir / "broker", "allow_anonymous true\nmax_queued_messages 0\n");
  if (!broker.Start()) {
    std::cerr << "the broker does not start:\n" << broker.Log();
    return 1;
  }
  struct Case {
    const char* name;
    int lines;
    int rate;
    bool realtime;
  };
  // Line speed tests steady pacing, and the flood tests throughput with no pacing.
  const Case cases[] = {{"line speed (20 lines/s at 2400 bit/s)", 400, 20, true},
                        {"flood (as fast as the pseudo-terminal goes)", 50000, 0, false}};
  for (const Case& c : cases) {
    // Each case runs twice, publishing and not, so the reader's CPU cost of publishing can be
    // compared. The second run passes 0 for the port, which turns publishing off.
    const Figures with = Run(dir / "with", c.lines, c.rate, c.realtime, broker.port);
    const Figures without = Run(dir / "without", c.lines, c.rate, c.realtime, 0);
    std::printf(
        "%s, %d lines: %zu published, %.0f lines/s to the subscriber; LF to subscriber median "
        "%.0f ms, max %.0f ms; reader CPU %.2f s publishing, %.2f s not\n",
        c.name, c.lines, with.published, with.linesPerSecond, with.medianMs, with.maximumMs,
        with.cpuSeconds, without.cpuSeconds);
  }
  broker.Stop(SIGTERM);
  return 0;
}
