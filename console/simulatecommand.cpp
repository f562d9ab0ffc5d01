/*
 * Runs the simulate command: Parse turns the arguments into SimulateOptions, then
 * RunSimulateCommand either hands them to WriteSimulatedLog, which writes one whole log file of
 * simulated time and sends nothing, or opens a SendingLine (a pseudo-terminal, or the device
 * given) and feeds it the ReceiverSimulator's lines. Each line is paced by --rate, by the line's
 * own time with --realtime, or else only by how fast the line takes bytes. Sending ends at
 * --lines, at --seconds, on a failed write or on an end request. One Stopper owns the ConsoleLoop
 * that takes end requests, and the waits between lines and each write attempt check it. After
 * sending to a pseudo-terminal the run waits for the reader to empty the line, then prints
 * per-transmitter counts to stderr.
 */
#include "simulatecommand.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "consoleloop.h"
#include "localtime.h"
#include "logfile.h"
#include "optionreader.h"
#include "pathtext.h"
#include "processinfo.h"
#include "receiversimulator.h"
#include "sendingline.h"
#include "textformat.h"
#include "wholefile.h"

// Printed to stderr after a parse problem and to stdout for --help.
const char* const kSimulateUsage =
    "usage: delvarine simulate [--device PATH | --pty] [--tx NUMBER]... [--rate LINES_PER_SECOND]\n"
    "                          [--form short|long|mixed] [--noise] [--seconds N] [--lines N]\n"
    "                          [--realtime] [--seed N] [--log FILE]\n"
    "  --pty           make a pseudo-terminal, print the device a reader should open (default)\n"
    "  --device PATH   write to the serial device at PATH\n"
    "  --tx NUMBER     a transmitter of 4 characters (default 1234 A642 C115 0B17)\n"
    "  --rate N        send N lines per second (default: as fast as the reader takes them,\n"
    "                  or the transmitters' own periods with --realtime)\n"
    "  --form F        short (default), long or mixed receiver lines\n"
    "  --noise         mix in non-reception lines, NUL bytes, bare LFs, overlong lines\n"
    "  --seconds N     stop after N seconds\n"
    "  --lines N       stop after N lines\n"
    "  --realtime      pace the bytes at 2400 bit/s\n"
    "  --seed N        seed of the random jitter and levels (default 1)\n"
    "  --log FILE      write FILE as a reading of --seconds of simulated time (a day) from\n"
    "                  today's 00:00 would have logged it, instead of sending; in seconds\n"
    "  --help          show this help\n";

namespace {

// Filled by Parse. An empty device means a pseudo-terminal, and an absent rate, seconds or lines
// means that pace or limit is not applied.
struct SimulateOptions {
  ReceiverSimulator::Options simulator;
  std::string device;
  std::optional<double> rate;
  std::optional<double> seconds;
  std::optional<long long> lines;
  bool realtime = false;
  bool help = false;
  std::string log;  // write a log of simulated time here instead of sending
};

// The whole text must be a number: "2.5" gives 2.5, while "3x", "0", "-1", "inf", "nan" and ""
// give nullopt. The empty check is needed because strtod on "" leaves end on the terminating NUL.
std::optional<double> PositiveNumber(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

// Later options override earlier ones, so of --pty and --device the last one given wins. On
// failure it returns nullopt and leaves the reader's problem text in `problem`.
std::optional<SimulateOptions> Parse(const std::vector<std::string>& arguments,
                                     std::string& problem) {
  SimulateOptions options;
  std::vector<std::string> numbers;
  OptionReader reader(arguments);
  std::string v;
  const bool read = reader.ReadAll([&] {
    const std::string& option = reader.Name();
    if (!reader.IsOption()) {
      return reader.Unknown();
    } else if (option == "--pty") {
      if (!reader.NoValue()) return false;
      options.device.clear();
    } else if (option == "--device") {
      if (!reader.Value(v)) return false;
      options.device = v;
    } else if (option == "--log") {
      if (!reader.Value(v)) return false;
      if (v.empty()) return reader.Fail("--log needs a file");
      options.log = v;
    } else if (option == "--tx") {
      if (!reader.Value(v)) return false;
      // size() counts bytes, so a transmitter written with multibyte characters fails this check.
      if (v.size() != 4) return reader.Fail("--tx needs a 4-character transmitter number");
      numbers.push_back(v);
    } else if (option == "--rate" || option == "--seconds") {
      if (!reader.Value(v)) return false;
      const auto number = PositiveNumber(v);
      if (!number) return reader.Fail(option + " needs a positive number");
      (option == "--rate" ? options.rate : options.seconds) = number;
    } else if (option == "--lines" || option == "--seed") {
      if (!reader.Value(v)) return false;
      long long number = 0;
      // from_chars accepts no leading '+' or spaces, and the end check rejects trailing text such
      // as "12x". A value beyond long long fails with an error, and a negative one is refused
      // below.
      const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), number);
      if (error != std::errc() || end != v.data() + v.size() || number < 0) {
        return reader.Fail(option + " needs a whole number");
      }
      if (option == "--lines") {
        options.lines = number;
      } else {
        // Only the low 32 bits are kept: a seed of 4294967296 acts as 0.
        options.simulator.seed = static_cast<std::uint32_t>(number);
      }
    } else if (option == "--form") {
      if (!reader.Value(v)) return false;
      if (v == "short") {
        options.simulator.form = ReceiverSimulator::Form::kShort;
      } else if (v == "long") {
        options.simulator.form = ReceiverSimulator::Form::kLong;
      } else if (v == "mixed") {
        options.simulator.form = ReceiverSimulator::Form::kMixed;
      } else {
        return reader.Fail("--form is short, long or mixed");
      }
    } else if (option == "--noise") {
      if (!reader.NoValue()) return false;
      options.simulator.noise = true;
    } else if (option == "--realtime") {
      if (!reader.NoValue()) return false;
      options.realtime = true;
    } else {
      return reader.Unknown();
    }
    return true;
  });
  if (!read) {
    problem = reader.Problem();
    return std::nullopt;
  }
  // Help wins over every other option once the arguments have parsed.
  options.help = reader.WantsHelp();
  if (options.help) return options;
  // With no --tx the simulator keeps the numbers it already has.
  if (!numbers.empty()) options.simulator.numbers = numbers;
  return options;
}

// The end requests (Ctrl-C, termination): the loop takes them, and the
// pauses between lines are waits on it, so one ends the sending at once.
class Stopper {
 public:
  // Waits up to `ms`; true once an end request came.
  bool Pause(int ms) {
    // Once an end request is seen, the stop is remembered and every later call returns true at
    // once without waiting.
    if (!stopped && loop.Wait(ms).ended) stopped = true;
    return stopped;
  }
  bool Stopped() { return Pause(0); }

 private:
  ConsoleLoop loop;
  bool stopped = false;
};

// Writes all of `bytes`, resuming after partial writes. When TryWrite takes nothing, it waits up
// to 50 ms for the line to become writable and tries again. It gives up (false) on a negative
// result or when an end request is seen before an attempt, so a line nobody reads cannot hold the
// process past an end request.
bool WriteAll(SendingLine& line, std::string_view bytes, Stopper& stopper) {
  while (!bytes.empty()) {
    if (stopper.Stopped()) return false;
    const std::int64_t n = line.TryWrite(bytes);
    if (n < 0) return false;
    if (n == 0) {
      line.WaitWritable(50);
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A reader that opens the line sets it to 2400 bit/s; wait for that, so that
// the purge at its open drops nothing we send.
void WaitForReader(const SendingLine& line,
                   std::optional<std::chrono::steady_clock::time_point> deadline,
                   Stopper& stopper) {
  // Ends when a reader listens, when an end request comes, or at the deadline. Without a deadline
  // it waits only for the first two.
  while (!stopper.Stopped() && !(deadline && std::chrono::steady_clock::now() >= *deadline)) {
    if (line.ReaderListening()) break;
    stopper.Pause(20);
  }
  // Runs even after a reader is seen, giving it a further 100 ms before the first bytes. It
  // returns at once if a stop was already requested.
  stopper.Pause(100);
}

// A reading's log of simulated time, written in seconds: the receivers'
// lines stamped with a clock that starts at today's midnight. A weak signal
// loses receptions, as a real one does, so the graph shows both.
int WriteSimulatedLog(const SimulateOptions& options) {
  // Works on a copy, so the caller's options keep their periodScale.
  ReceiverSimulator::Options chosen = options.simulator;
  chosen.periodScale = 5.0;
  ReceiverSimulator simulator(chosen);
  // With no --seconds the log covers 86400 s, one day.
  const double span = options.seconds.value_or(86400.0);
  const std::time_t now = std::time(nullptr);
  const std::tm today = platform::LocalTimeOf(now);
  // This generator is separate from the simulator's but seeded alike, so the same seed and options
  // write the same file.
  std::mt19937 random(chosen.seed);
  std::uniform_int_distribution<int> chance(0, 15);
  std::string content = "Start\r\n";
  long long written = 0;
  for (;;) {
    const ReceiverSimulator::Line line = simulator.Next();
    // line.at is in simulated seconds from the start.
    if (line.at >= span || (options.lines && written >= *options.lines)) break;
    // A line is kept when a draw of 0..15 is at most its transmitter's level. At level 12, draws 0
    // to 12 keep it, which is 13 of 16. Lines whose transmitter is negative are always kept.
    if (line.transmitter >= 0 &&
        chance(random) > simulator.Level(static_cast<std::size_t>(line.transmitter))) {
      continue;
    }
    // For example, at = 3725.4 gives 3725400 ms, seconds 3725 and a stamp of 01:02:05.400. The %
    // 86400 wraps the clock after midnight while the date stays today's.
    const auto milliseconds = static_cast<long long>(line.at * 1000.0);
    const auto seconds = static_cast<int>(milliseconds / 1000 % 86400);
    const LocalTime stamp{today.tm_year + 1900,
                          today.tm_mon + 1,
                          today.tm_mday,
                          seconds / 3600,
                          seconds / 60 % 60,
                          seconds % 60,
                          static_cast<int>(milliseconds % 1000)};
    content += FormatLogLine(TimeStamp(stamp) + line.bytes);
    ++written;
  }
  content += "End\r\n    ";
  // Whole or not at all, like every file the program writes.
  if (const std::string problem = WriteFileWhole(platform::PathFromText(options.log), content);
      !problem.empty()) {
    std::fprintf(stderr, "delvarine simulate: %s\n", problem.c_str());
    return 1;
  }
  std::fprintf(stderr, "logged %lld receptions of %g simulated seconds in %s\n", written, span,
               options.log.c_str());
  return 0;
}

}  // namespace

// Exit codes: 2 for bad arguments or no pseudo-terminals, 1 when the line cannot be opened, and 0
// otherwise, including after --help or an end request.
int RunSimulateCommand(const std::vector<std::string>& arguments) {
  std::string problem;
  std::optional<SimulateOptions> options = Parse(arguments, problem);
  if (!options) {
    std::fprintf(stderr, "delvarine simulate: %s\n%s", problem.c_str(), kSimulateUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(kSimulateUsage, stdout);
    return 0;
  }
  if (!options->log.empty()) return WriteSimulatedLog(*options);
  // Only the pseudo-terminal mode needs this support; --device and --log do not.
  if (options->device.empty() && !platform::HasPseudoTerminals()) {
    std::fputs(
        "delvarine simulate: Windows has no pseudo-terminals, so there is no line here for a "
        "reader to open; send to a serial port with --device COMn (a null-modem pair of ports, "
        "real or virtual), or write a simulated log with --log FILE\n",
        stderr);
    return 2;
  }
  Stopper stopper;
  platform::PrepareProcess();

  SendingLine out;
  std::string error;
  if (options->device.empty()) {
    if (!out.MakeVirtual(error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // The reader's path goes to stdout, flushed, so a process reading it gets the path before the
    // wait below.
    std::printf("%s\n", out.ReaderPath().c_str());
    std::fflush(stdout);
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // This deadline bounds only the wait for a reader. The send loop below measures --seconds
    // again from its own start.
    if (options->seconds) {
      deadline = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(*options->seconds));
    }
    WaitForReader(out, deadline, stopper);
  } else if (!out.OpenDevice(options->device, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  ReceiverSimulator simulator(options->simulator);
  using Steady = std::chrono::steady_clock;
  const Steady::time_point start = Steady::now();
  // Turns an offset in seconds into a time point measured from `start`.
  const auto at = [&](double seconds) {
    return start +
           std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
  };
  long long sent = 0;
  while (!stopper.Stopped()) {
    if (options->lines && sent >= *options->lines) break;
    if (options->seconds && Steady::now() >= at(*options->seconds)) break;
    const ReceiverSimulator::Line line = simulator.Next();
    std::optional<Steady::time_point> due;
    // --rate wins over --realtime. At rate 4, line n is due at n/4 s: 0, 0.25, 0.5 and so on. With
    // neither option there is no wait and only the line's speed paces sending.
    if (options->rate) {
      due = at(static_cast<double>(sent) / *options->rate);
    } else if (options->realtime) {
      due = at(line.at);
    }
    if (due) {
      // Clamped, so the wait never runs past the --seconds limit, and the check below then ends
      // the loop.
      if (options->seconds && *due > at(*options->seconds)) due = at(*options->seconds);
      while (Steady::now() < *due) {
        // Waits in Stopper slices of at most 50 ms, rounded up so that no slice ends early. For
        // example, 130 ms left is waited as 50, 50 and 30.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Steady::now());
        if (stopper.Pause(static_cast<int>(std::min<long long>(left.count(), 50)))) break;
      }
      if (stopper.Stopped() || (options->seconds && Steady::now() >= at(*options->seconds))) break;
    }
    bool written = true;
    if (options->realtime) {
      // 10 bits per byte at 2400 bit/s.
      for (char byte : line.bytes) {
        written = WriteAll(out, std::string_view(&byte, 1), stopper);
        if (!written) break;
        // 2400 bit/s at 10 bits a byte is 240 bytes/s, and 1e6 µs / 240 is 4166.7, rounded to
        // 4167. This sleep does not check the Stopper; the next byte's WriteAll does.
        std::this_thread::sleep_for(std::chrono::microseconds(4167));
      }
    } else {
      written = WriteAll(out, line.bytes, stopper);
    }
    // A line cut short by a stop or a failed write is not counted in `sent`.
    if (!written) break;
    ++sent;
  }
  if (options->device.empty()) {
    // Let a reader take what is still in the line before it goes. Bytes can
    // still be on their way into the input queue when it looks empty, so
    // wait until it has stayed empty for a while (at most 5 s).
    int emptyChecks = 0;
    // Polls every 20 ms, at most 250 times (5 s), and stops after 10 empty results in a row (200
    // ms), after a negative result, or on an end request.
    for (int i = 0; i < 250 && emptyChecks < 10 && !stopper.Stopped(); ++i) {
      const int pending = out.Unread();
      if (pending < 0) break;
      emptyChecks = pending == 0 ? emptyChecks + 1 : 0;
      stopper.Pause(20);
    }
  }
  std::fprintf(stderr, "sent %lld lines:", sent);
  // The counts are printed even when an end request stopped the sending.
  for (std::size_t i = 0; i < options->simulator.numbers.size(); ++i) {
    std::fprintf(stderr, " %s %lld", options->simulator.numbers[i].c_str(),
                 simulator.Receptions()[i]);
  }
  std::fprintf(stderr, ", noise %lld\n", simulator.NoiseLines());
  return 0;
}
