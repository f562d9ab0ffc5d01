/*
 * Implements the read subcommand: it checks the options, picks the followed numbers (from --tx or
 * tx.txt) and the device (a path, or a COM port mapped through the program settings), may start a
 * publisher, then starts a ReadingSession and runs one wait loop on the main thread. The reader
 * and log-writer threads only post news into ConsoleEvents under its mutex and wake the loop,
 * which drains the lines, checks silences and flushes both outputs. Once the loop ends, the
 * session is halted and finished, the statistics printed, the log's outcome awaited and reported,
 * and the publisher given a grace period; the exit code is 0 only when the log is complete.
 */
#include "readcommand.h"

#include <QSettings>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "brokeroptions.h"
#include "consoleloop.h"
#include "consoleoutput.h"
#include "optionreader.h"
#include "pathtext.h"
#include "programsettings.h"
#include "publisher.h"
#include "readingsession.h"
#include "silencewatch.h"
#include "transmitterlist.h"

const char* const kReadUsage =
    "usage: delvarine read (DEVICE | --device DEVICE | --port N) [--log-dir DIR]\n"
    "                      [--tx NUMBER]... [--duration SECONDS] [--discard] [--brief]\n"
    "                      [--silence DURATION] [--publish mqtt://HOST[:PORT]/PREFIX\n"
    "                      [--publish-credentials FILE] [--publish-ca FILE] [--station NAME]]\n"
    "  --device DEVICE   read the serial line at DEVICE (a path)\n"
    "  --port N          read COM<N> (1..5): the device the window's settings give it,\n"
    "                    else /dev/ttyS<N-1>; $DELVARINE_COM<N> overrides both\n"
    "  --log-dir DIR     write the run's log file into DIR (default: the current directory)\n"
    "  --tx NUMBER       follow the 4-character transmitter NUMBER in the next slot (up to 8);\n"
    "                    without --tx the numbers of ./tx.txt are followed\n"
    "  --duration SECONDS  end after SECONDS (default: on SIGINT, SIGTERM or SIGHUP)\n"
    "  --discard         delete the log file at the end instead of keeping it\n"
    "  --brief           at the end one line per transmitter instead of its gap table\n"
    "  --silence DURATION  say on standard error when a followed transmitter has not\n"
    "                    been heard for DURATION (90s, 5m, 1h), and when it is again\n"
    "  --publish URL     publish every line, the transmitters' states and the status\n"
    "                    to an MQTT broker (mqtts:// for TLS); the log is the spool\n"
    "                    while the broker is away\n"
    "  --publish-credentials FILE  username=NAME and password=SECRET lines for the\n"
    "                    broker (else the password is $DELVARINE_MQTT_PASSWORD)\n"
    "  --publish-ca FILE  check the broker's certificate against FILE, not the\n"
    "                    system's CA store\n"
    "  --station NAME    the station's name in the topics (default: the host name)\n"
    "  --help            show this help\n";

namespace {

// What ParseOptions accepts; exactly one of device and port is set unless help was asked.
struct ReadOptions {
  std::string device;
  int port = 0;
  std::filesystem::path logDir = ".";
  std::vector<std::string> numbers;
  std::optional<double> duration;
  bool discard = false;
  bool brief = false;
  std::int64_t silenceMs = 0;  // 0: no silence watch
  BrokerOptions broker;
  bool help = false;
};

// Flushes at once, so the message shows even when the program returns right after it.
void Error(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// What `news` tells a console user, for the broker at `broker`.
std::string DescribePublishing(const PublishingNews& news, const std::string& broker) {
  const std::string lines = std::to_string(news.lines);
  switch (news.kind) {
    case PublishingNews::Kind::kConnected:
      return "publishing to " + broker;
    case PublishingNews::Kind::kReconnected:
      return "the broker " + broker + " is back; " + lines +
             " lines held back are being published, marked late";
    case PublishingNews::Kind::kDown:
      return "the broker " + broker + " cannot be reached (" + news.reason +
             "); reading goes on, the log keeps every line and they are published when it is back";
    case PublishingNews::Kind::kRefused:
      return "the broker " + broker + " refused the user name or password (" + news.reason +
             "); reading goes on; check the credentials file or DELVARINE_MQTT_PASSWORD";
    case PublishingNews::Kind::kCaughtUp:
      return "every line held back is published (" + lines + " late)";
    case PublishingNews::Kind::kSpoolFailed:
      return "lines held back cannot be read from the log (" + news.reason +
             "); they are published once it can be read";
    case PublishingNews::Kind::kFinished:
      if (news.lines == 0) return "every line of the run is published";
      return lines + " lines of the run were not published to " + broker +
             " (it could not be reached in time); the log has them";
  }
  // Reached only for a kind outside the listed cases; such news is posted as an empty line.
  return {};
}

std::optional<ReadOptions> ParseOptions(const std::vector<std::string>& arguments,
                                        std::string& problem) {
  ReadOptions options;
  OptionReader reader(arguments);
  std::string v;
  // Options may repeat: a later --device, --port, --log-dir, --duration or broker option replaces
  // the earlier one, while each --tx fills the next slot.
  const bool read = reader.ReadAll([&] {
    const std::string& option = reader.Name();
    if (!reader.IsOption()) {
      // The device, as tio and picocom take it.
      if (!options.device.empty()) return reader.Fail("one device only");
      options.device = reader.Positional();
    } else if (option == "--device") {
      if (!reader.Value(v)) return false;
      options.device = v;
    } else if (option == "--port") {
      if (!reader.Value(v)) return false;
      int port = 0;
      // from_chars takes no leading space or '+', and the end check refuses trailing text, so "3x"
      // and "+3" both fail.
      const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), port);
      if (error != std::errc() || end != v.data() + v.size() || port < 1 || port > 5) {
        return reader.Fail("--port needs a number from 1 to 5");
      }
      options.port = port;
    } else if (option == "--log-dir") {
      if (!reader.Value(v)) return false;
      options.logDir = platform::PathFromText(v);
    } else if (option == "--tx") {
      if (!reader.Value(v)) return false;
      if (v.size() != 4) {
        return reader.Fail("--tx needs a 4-character transmitter number, not \"" + v + "\"");
      }
      // The check comes before the push, so once every slot is filled the next --tx fails.
      if (options.numbers.size() == kSlotCount) {
        return reader.Fail("at most 8 transmitters can be followed");
      }
      options.numbers.push_back(v);
    } else if (option == "--duration") {
      if (!reader.Value(v)) return false;
      char* end = nullptr;
      const double seconds = std::strtod(v.c_str(), &end);
      // The empty check is needed because strtod on "" leaves end at the terminating '\0';
      // isfinite refuses "inf" and "nan", and nan would otherwise pass the <= 0 test.
      if (v.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
        return reader.Fail("--duration needs a positive number of seconds");
      }
      options.duration = seconds;
    } else if (option == "--discard") {
      if (!reader.NoValue()) return false;
      options.discard = true;
    } else if (option == "--brief") {
      if (!reader.NoValue()) return false;
      options.brief = true;
    } else if (option == "--silence") {
      if (!reader.Value(v)) return false;
      if (!ParseSilenceLimit(v, options.silenceMs)) {
        return reader.Fail("--silence needs a duration such as 90s, 5m or 1h");
      }
    } else if (option == "--publish") {
      // The broker options are read straight into their fields; the address is checked later, in
      // RunReadCommand, by LinkOptionsOf.
      if (!reader.Value(options.broker.address)) return false;
    } else if (option == "--publish-credentials") {
      if (!reader.Value(options.broker.credentialsFile)) return false;
    } else if (option == "--publish-ca") {
      if (!reader.Value(options.broker.caFile)) return false;
    } else if (option == "--station") {
      if (!reader.Value(options.broker.station)) return false;
    } else {
      return reader.Unknown();
    }
    return true;
  });
  if (!read) {
    problem = reader.Problem();
    return std::nullopt;
  }
  options.help = reader.WantsHelp();
  // Help skips the device and broker checks, so "read --help" needs no device; reading stopped at
  // --help, so later arguments are not checked.
  if (options.help) return options;
  // True both when neither is given and when both are: plain "read" and "read /dev/ttyUSB0 --port
  // 2" both fail.
  if (options.device.empty() == (options.port == 0)) {
    problem = "give either a device or --port";
    return std::nullopt;
  }
  const BrokerOptions& broker = options.broker;
  // The broker's companion options are refused without --publish rather than ignored.
  if (broker.address.empty() &&
      !(broker.credentialsFile.empty() && broker.caFile.empty() && broker.station.empty())) {
    problem = "--publish-credentials, --publish-ca and --station go with --publish";
    return std::nullopt;
  }
  return options;
}

// The slotControls of the console: fixed numbers, boxes kept in memory.
class ConsoleSlots final : public SlotControls {
 public:
  // Numbers beyond the slot count are dropped; slots without one keep empty text, which the size-4
  // tests elsewhere take as not followed.
  explicit ConsoleSlots(const std::vector<std::string>& numbers) {
    for (std::size_t k = 0; k < numbers.size() && k < kSlotCount; ++k) number[k] = numbers[k];
  }
  std::string NumberText(int slot) const override { return number[Index(slot)]; }
  std::string ColumnText(int slot) const override { return column[Index(slot)]; }
  // The level and last-line texts have no console display, so they are dropped.
  void SetLevelText(int, std::string_view) override {}
  void SetColumnText(int slot, std::string_view text) override { column[Index(slot)] = text; }
  void SetLastLineText(int, std::string_view) override {}

 private:
  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot); }
  std::array<std::string, kSlotCount> number;
  std::array<std::string, kSlotCount> column;
};

// The monitor on standard output, messages on standard error; neither ever
// holds the reading. The reader's and the log writer's news arrive on their
// threads and are printed by the main loop.
class ConsoleEvents final : public ReadingEvents, public PublisherEvents {
 public:
  // The numbers 1 and 2 pick standard output and standard error; the messages buffer is the larger
  // one, 1 MiB against 64 KiB.
  explicit ConsoleEvents(ConsoleLoop& mainLoop)
      : monitor(1, kMonitorBuffer), messages(2, kMessageBuffer), loop(mainLoop) {}

  void ClearMonitor() override {}
  void AppendMonitor(std::string_view line) override {
    // A line that is exactly "Start\r\n" is not shown on the monitor.
    if (line != "Start\r\n") monitor.Append(line);
  }
  // Only wakes the loop; the lines themselves are pulled on the main thread by session.DrainLines.
  void LinesReady() override { Wake(); }
  void LineLost(const std::string& reason) override {
    // The publisher pointer is set only after Begin succeeds and cleared before the publisher is
    // destroyed, so line news reaches it only while it lives.
    if (publisher != nullptr) publisher->LineLost();
    Post("line lost: " + reason);
  }
  void LineBack(const std::string& deviceChange) override {
    if (publisher != nullptr) publisher->LineBack();
    Post(deviceChange.empty() ? std::string("line back")
                              : "line back, but another device answers under its name: " +
                                    deviceChange + "; the log says so too");
  }
  void LogWriteFailed(const std::string& reason) override {
    Post(reason + "; reading goes on, lines that cannot be written are counted");
  }
  void LogWriteResumed(std::int64_t lostLines) override {
    Post("the log is written again; " + std::to_string(lostLines) + " lines could not be written");
  }
  void LogRecreated(const std::filesystem::path& newPath, std::int64_t missingLines,
                    const std::string& reason) override {
    if (missingLines == 0) {
      Post("the log file was deleted; reading goes on in " + newPath.string() +
           ", which holds every line");
    } else {
      Post("the log file was deleted; reading goes on in " + newPath.string() + ", which lacks " +
           std::to_string(missingLines) + " lines that could not be read back (" + reason + ")");
    }
  }
  void LogRecreateFailed(const std::string& reason) override {
    Post("the log file was deleted and cannot be made anew: " + reason + "; trying again");
  }
  // The outcome is stored under the mutex, because it arrives on the writer's thread and Outcome
  // reads it from the main one.
  void LogFinished(const LogOutcome& ending) override {
    {
      std::lock_guard lock(mutex);
      outcome = ending;
      finished = true;
    }
    Wake();
  }

  void PublishingChanged(const PublishingNews& news) override {
    Post(DescribePublishing(news, broker));
  }
  // Set before the reading starts.
  Publisher* publisher = nullptr;
  std::string broker;

  // Moves the news into standard error's queue and writes what both outputs
  // take now. False when standard output is gone.
  bool Pump() {
    // Swapping under the lock keeps the lock short; writing happens outside it, so a slow standard
    // error never holds up the posting threads.
    std::vector<std::string> news;
    {
      std::lock_guard lock(mutex);
      news.swap(posted);
    }
    for (const std::string& line : news) messages.Append("delvarine read: " + line + "\n");
    messages.Flush();
    // Only a closed standard output ends the reading; a closed standard error does not.
    return monitor.Flush() != ConsoleOutput::State::kClosed;
  }
  // Appends without the queue or the lock, so it is called only from the main thread, which owns
  // the outputs.
  void Message(const std::string& line) { messages.Append("delvarine read: " + line + "\n"); }
  // What is left, waiting a little (once, for every call together) for an
  // output that does not take it: a stopped terminal must not keep the
  // program from ending.
  void DrainAll() {
    Pump();
    const auto now = std::chrono::steady_clock::now();
    // The deadline is set on the first call and kept: with the 1000 ms budget, a call 300 ms after
    // the first may wait 700 ms, and any call after 1000 ms waits 0.
    if (!drainDeadline) drainDeadline = now + kLastDrain;
    const auto left =
        std::max(std::chrono::milliseconds(0),
                 std::chrono::duration_cast<std::chrono::milliseconds>(*drainDeadline - now));
    monitor.Drain(left);
    messages.Drain(left);
  }
  // How the log ended, once it has.
  std::optional<LogOutcome> Outcome() {
    std::lock_guard lock(mutex);
    return finished ? std::optional<LogOutcome>(outcome) : std::nullopt;
  }
  ConsoleOutput monitor;
  ConsoleOutput messages;

 private:
  static constexpr std::size_t kMonitorBuffer = 64 * 1024;
  static constexpr std::size_t kMessageBuffer = 1024 * 1024;
  static constexpr std::chrono::milliseconds kLastDrain{1000};
  std::optional<std::chrono::steady_clock::time_point> drainDeadline;

  // Called from the reader's and the writer's threads; Pump prints the queued lines on the main
  // thread.
  void Post(std::string line) {
    {
      std::lock_guard lock(mutex);
      posted.push_back(std::move(line));
    }
    Wake();
  }
  void Wake() { loop.Wake(); }
  ConsoleLoop& loop;
  std::mutex mutex;
  std::vector<std::string> posted;
  LogOutcome outcome;
  bool finished = false;
};

// Says how the log ended: where its lines are and what it may lack. False
// when something went wrong with it.
bool ReportLog(ConsoleEvents& events, const LogOutcome& outcome) {
  const std::string lines = " lines";
  // When the log was not kept, nothing is said and the run counts as whole.
  if (!outcome.kept) return true;
  {
    // An empty path means no copy of the log exists anywhere, so the whole run is reported lost
    // and the log counts as broken.
    if (outcome.path.empty()) {
      events.Message("the run's " + std::to_string(outcome.lostLines) +
                     " lines are lost: the log file was deleted and no copy of it could be " +
                     "made, in its folder or elsewhere (" + outcome.problem + ")");
      return false;
    }
    if (outcome.inFallback) {
      events.Message("the log folder cannot take the log (" + outcome.problem +
                     "); its lines are kept in " + outcome.path.string() +
                     ": move the file where it belongs");
    }
    if (!outcome.ended) {
      events.Message("the log has no \"End\" and no gap table: " + outcome.problem);
    }
    // Written without the "delvarine read: " prefix that Message adds.
    events.messages.Append("log: " + outcome.path.string() + "\n");
  }
  if (outcome.lostLines > 0) {
    events.Message(std::to_string(outcome.lostLines) + lines + " could not be written to the log");
  }
  if (outcome.unsureLines > 0) {
    events.Message(std::to_string(outcome.unsureLines) + lines +
                   " may not be on the disk: flushing them to it failed (" + outcome.problem + ")");
  } else if (!outcome.Complete() && outcome.ended && !outcome.inFallback &&
             outcome.lostLines == 0) {
    events.Message("writing the log failed at its end: " + outcome.problem);
  }
  return outcome.Complete();
}

// Each followed slot's statistics on standard error.
void PrintStatistics(ConsoleEvents& events, const ReadingSession& session,
                     const ConsoleSlots& slotControls, bool brief) {
  // A slot is printed only when its shown number has 4 characters, the same test used for the
  // silence limits and for publishing.
  for (int k = 0; k < kSlotCount; ++k) {
    const std::string& number = session.statistics.txNumber[static_cast<std::size_t>(k)];
    const std::string shown = slotControls.NumberText(k);
    if (shown.size() != 4) continue;
    const std::string name =
        "Передатчик " + (number.empty() ? shown : number) + " (слот " + std::to_string(k + 1) + ")";
    if (brief) {
      const auto slot = static_cast<std::size_t>(k);
      long long receptions = 0;
      // The reception count is the sum of every bucket of gapCount and longGapCount for the slot.
      for (const std::int32_t count : session.statistics.gapCount[slot]) receptions += count;
      for (const std::int32_t count : session.statistics.longGapCount[slot]) receptions += count;
      std::string line = name + ": " + std::to_string(receptions) + " receptions";
      if (receptions > 0) {
        line += ", first " + SlotPresenter::FirstTime(session.statistics, k) + ", latest " +
                SlotPresenter::LastTime(session.statistics, k);
      }
      events.messages.Append(line + "\n");
      continue;
    }
    std::string column = slotControls.ColumnText(k);
    // When the session left no column text, it is computed from the statistics with default
    // options.
    if (column.empty()) column = SlotPresenter::ColumnText(session.statistics, k, {});
    events.messages.Append(name + ":\n");
    events.messages.Append(column);
  }
}

}  // namespace

// How long the publisher may keep sending at the end before it gives up.
constexpr std::chrono::milliseconds kPublishGrace{5000};

int RunReadCommand(const std::vector<std::string>& arguments, std::filesystem::path* logPathOut) {
  std::string problem;
  const std::optional<ReadOptions> options = ParseOptions(arguments, problem);
  if (!options) {
    Error("delvarine read: " + problem);
    std::fputs(kReadUsage, stderr);
    return 2;
  }
  if (options->help) {
    std::fputs(kReadUsage, stdout);
    return 0;
  }
  // A copy, so that the tx.txt fallback can replace it.
  std::vector<std::string> numbers = options->numbers;
  if (numbers.empty()) {
    // tx.txt is looked for in the current directory; a problem with it is said, and reading goes
    // on with whatever numbers the list holds.
    TransmitterList list = LoadTransmitterList("tx.txt");
    if (!list.problem.empty()) Error(list.problem);
    numbers = std::move(list.numbers);
  }

  // The end requests are the loop's from here on, before any thread starts.
  // A closed output pipe is a failed write, not a death.
  ConsoleLoop loop;
  platform::PrepareProcess();

  SystemClock clock;
  ConsoleSlots slotControls(numbers);
  ConsoleEvents events(loop);
  ReadingSession session(clock, slotControls, events);
  session.logDir = options->logDir;
  // A followed transmitter that falls silent is said once, and once when
  // it is heard again; the log is not touched.
  SilenceWatch silence;
  // Limits are set only when --silence was given, and only for slots that are followed.
  for (int k = 0; k < kSlotCount && options->silenceMs > 0; ++k) {
    if (slotControls.NumberText(k).size() == 4) silence.SetLimit(k, options->silenceMs);
  }
  session.AddListener(silence);
  std::string device = options->device;
  if (device.empty()) {
    // COMn means what it means in the window: its settings map it.
    QString settingsProblem;
    // A settings file that cannot be read is said but is not fatal; the port table is then read
    // from whatever Open returned.
    const std::unique_ptr<QSettings> settings = programsettings::Open(settingsProblem);
    if (!settingsProblem.isEmpty()) {
      Error("delvarine read: the settings file " + programsettings::FilePath().toStdString() +
            " cannot be read; COM" + std::to_string(options->port) + " is " +
            PortTable::DefaultPath(options->port));
    }
    device = programsettings::ReadPortTable(settings.get(), false).DevicePath(options->port);
  }

  std::unique_ptr<Publisher> publisher;
  if (!options->broker.address.empty()) {
    // The station is looked up only when the link options parsed, so problem holds the first
    // failure.
    const std::optional<BrokerLink::Options> link = LinkOptionsOf(options->broker, problem);
    const std::optional<std::string> station =
        link ? StationOf(options->broker, problem) : std::nullopt;
    if (!link || !station) {
      Error("delvarine read: " + problem);
      // Exit 2, as for every other bad argument.
      return 2;
    }
    TransmitterStates::Followed followed;
    // Each followed slot is passed on with the same silence limit, 0 when --silence was not given.
    for (int k = 0; k < kSlotCount; ++k) {
      const std::string number = slotControls.NumberText(k);
      if (number.size() != 4) continue;
      followed.numbers[static_cast<std::size_t>(k)] = number;
      followed.silenceLimitMs[static_cast<std::size_t>(k)] = options->silenceMs;
    }
    publisher = std::make_unique<Publisher>(
        clock, PublishSettingsOf(*link, *station, device, followed), MakeBrokerLink(), events);
    // Set before Begin, so any publishing news already names the broker.
    events.broker = link->address.Text();
    if (!publisher->Begin(problem)) {
      Error("delvarine read: cannot publish: " + problem);
      return 1;
    }
    events.publisher = publisher.get();
    session.AddListener(*publisher);
  }

  // Every failure exits 1; only the hung log folder adds that reading did not start, and log or
  // thread failures print LastError as it is.
  switch (session.Start(device)) {
    case ReadingSession::StartResult::kLogFolderHung:
      Error("delvarine read: " + session.LastError() + "; reading not started");
      return 1;
    case ReadingSession::StartResult::kLogFailed:
    case ReadingSession::StartResult::kThreadFailed:
      Error(session.LastError());
      return 1;
    case ReadingSession::StartResult::kPortFailed:
      Error("delvarine read: " + session.LastError());
      return 1;
    case ReadingSession::StartResult::kStarted:
      break;
  }

  using Steady = std::chrono::steady_clock;
  std::optional<Steady::time_point> deadline;
  // A duration beyond the steady clock's range would overflow the cast below;
  // such a run lasts as one without a duration.
  constexpr double kLongestDuration = 1e9;  // seconds, about 31 years
  // A longer duration is ignored, so --duration 1e12 runs until a signal ends it.
  if (options->duration && *options->duration <= kLongestDuration) {
    deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                   std::chrono::duration<double>(*options->duration));
  }
  std::vector<SilenceWatch::Event> silences;
  const auto sayTheSilences = [&] {
    for (const SilenceWatch::Event& event : silences) {
      const std::string name = "transmitter " + slotControls.NumberText(event.slot) + " (slot " +
                               std::to_string(event.slot + 1) + ")";
      events.Message(name + (event.silent ? " silent for " : " heard again after ") +
                     DescribeDuration(event.silentMs));
    }
    silences.clear();
  };
  std::string endReason;
  for (;;) {
    int timeoutMs = -1;
    if (deadline) {
      // ceil makes a deadline 0.4 ms away wait 1 ms instead of 0, which would break early; the
      // clamp to 2^30 ms keeps the value inside an int.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Steady::now());
      if (left.count() <= 0) break;
      timeoutMs = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    }
    const std::int64_t nowMs = clock.ElapsedMs(clock.Now());
    silence.Check(nowMs, silences);
    sayTheSilences();
    // A negative due means no silence is pending; +1 makes the wait end just after the limit has
    // passed, e.g. due 500 gives 501 ms, and the shorter of this and the deadline wins.
    if (const std::int64_t due = silence.NextDueMs(nowMs); due >= 0) {
      const int wait = static_cast<int>(std::min<std::int64_t>(due + 1, 1 << 30));
      timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
    }
    // Only outputs with pending bytes are handed to Wait, so the loop also wakes when one of them
    // can take more.
    const ConsoleStream* monitorWaits =
        events.monitor.HasPending() ? &events.monitor.Stream() : nullptr;
    const ConsoleStream* messagesWait =
        events.messages.HasPending() ? &events.messages.Stream() : nullptr;
    ConsoleLoop::Result waited;
    if (monitorWaits != nullptr && messagesWait != nullptr) {
      waited = loop.Wait(timeoutMs, {monitorWaits, messagesWait});
    } else if (monitorWaits != nullptr || messagesWait != nullptr) {
      waited = loop.Wait(timeoutMs, {monitorWaits != nullptr ? monitorWaits : messagesWait});
    } else {
      waited = loop.Wait(timeoutMs);
    }
    // A failed wait ends the loop with no reason to tell; an ended one carries the reason of the
    // end request.
    if (waited.failed) break;
    if (waited.ended) {
      endReason = waited.endReason;
      break;
    }
    // The silence events taken here are those raised while the new lines were drained.
    if (waited.woken) {
      session.DrainLines();
      silences = silence.TakeEvents();
      sayTheSilences();
    }
    // Pumped on every round, woken or not, so outputs that have become writable are flushed.
    if (!events.Pump()) {
      endReason = "standard output was closed (" + events.monitor.CloseReason() +
                  "); the reading ends and its log is kept";
      break;
    }
  }

  session.Halt();
  // The log is kept unless --discard was given.
  session.Finish(!options->discard);
  if (!endReason.empty()) events.Message(endReason);
  // The statistics come first: a stalled disk must not keep them back.
  PrintStatistics(events, session, slotControls, options->brief);
  // Everything said so far gets out before the wait for the log, which may be long.
  events.DrainAll();
  std::optional<LogOutcome> outcome = events.Outcome();
  // WaitForLogs is tried for one second only once, gated by said; after that the loop waits for a
  // wake from LogFinished or for an end request.
  for (bool said = false; !outcome;) {
    if (!said && !session.WaitForLogs(std::chrono::seconds(1))) {
      events.Message(
          "the log is still being written to the disk; waiting for it "
          "(Ctrl-C again stops waiting)");
      events.DrainAll();
      said = true;
    }
    outcome = events.Outcome();
    if (outcome) break;
    const ConsoleLoop::Result waited = loop.Wait(-1);
    if (waited.failed) break;
    if (waited.ended) {
      // The writer may stay stuck in the disk for good: it is left there,
      // and so is the program's state, which it still uses.
      events.Message("stopped waiting: " + std::to_string(session.UnwrittenLogLines()) +
                     " lines, \"End\" and the gap table may be missing from " +
                     session.FinishingLogPath().string());
      events.DrainAll();
      // _Exit runs no destructors and no atexit handlers, so nothing the stuck writer still uses
      // is torn down under it.
      std::_Exit(1);
    }
  }
  // No outcome, when waiting failed, counts as an incomplete log and gives exit code 1.
  const bool logWhole = outcome ? ReportLog(events, *outcome) : false;
  if (publisher) {
    // The broker gets a few seconds for what it has not taken; the log has
    // every line whatever it does.
    publisher->Finish(kPublishGrace);
    events.DrainAll();
    // A failed wait or a new end request stops the waiting before the publisher is done.
    while (!publisher->IsFinished()) {
      const ConsoleLoop::Result waited = loop.Wait(-1);
      events.Pump();
      if (waited.failed || waited.ended) break;
    }
    // Cleared before the reset, so no line news can reach a destroyed publisher.
    events.publisher = nullptr;
    publisher.reset();
  }
  // Lines the monitor dropped while standard output was blocked are counted here, once, at the
  // end.
  if (events.monitor.DroppedLines() > 0) {
    events.Message(std::to_string(events.monitor.DroppedLines()) +
                   " lines were not shown while the output was blocked; the log has them");
  }
  events.DrainAll();
  // Set only when an outcome arrived; the path is empty when the log was lost.
  if (logPathOut != nullptr && outcome) *logPathOut = outcome->path;
  return logWhole ? 0 : 1;
}
