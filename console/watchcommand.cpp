/*
 * Runs the watch command: it parses a broker address and options, subscribes to PREFIX/+/tx/+ and
 * PREFIX/+/status, and shows what arrives as a StationTable. The BrokerLink's thread reports
 * through WatchInbox, which queues each event under a mutex and wakes the ConsoleLoop. The main
 * loop then takes the whole queue and applies it on its own thread. On a terminal the whole table
 * is redrawn after changes and about once a second; piped, each changed row is printed as one
 * line. On exit the link gets up to 2 s to stop, then each output up to 500 ms to drain.
 */
#include "watchcommand.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <random>

#include "brokerlink.h"
#include "brokeroptions.h"
#include "consoleloop.h"
#include "consoleoutput.h"
#include "fileio.h"
#include "optionreader.h"
#include "stationtable.h"

namespace {

constexpr const char* kWatchUsage =
    "usage: delvarine watch mqtt://HOST[:PORT]/PREFIX [--silent-only]\n"
    "                       [--credentials FILE] [--ca FILE]\n"
    "  Shows every station's transmitters that `delvarine read --publish` reports\n"
    "  under PREFIX: station, transmitter, last heard, receptions, level, silent for.\n"
    "  On a terminal the table is redrawn in place; piped, a line per change.\n"
    "  --silent-only     only the transmitters that are silent\n"
    "  --credentials FILE  username=NAME and password=SECRET lines for the broker\n"
    "                    (else the password is $DELVARINE_MQTT_PASSWORD)\n"
    "  --ca FILE         check an mqtts:// broker's certificate against FILE\n"
    "  --help            show this help\n";

// The broker's news, from the link's thread to the main loop.
class WatchInbox final : public BrokerLink::Listener {
 public:
  // `mainLoop` must outlive the inbox; in RunWatchCommand the loop is declared before it.
  explicit WatchInbox(ConsoleLoop& mainLoop) : loop(mainLoop) {}
  void LinkUp() override { Post({Kind::kUp, {}, {}}); }
  // The second argument is ignored. The main loop reports only the first LinkDown of each outage.
  void LinkDown(const std::string& reason, bool) override { Post({Kind::kDown, reason, {}}); }
  // Deliveries are ignored: the watch only subscribes.
  void Delivered(int) override {}
  void Arrived(const std::string& topic, const std::string& payload) override {
    Post({Kind::kMessage, topic, payload});
  }

  enum class Kind { kUp, kDown, kMessage };
  struct Item {
    Kind kind;
    std::string first;  // the topic, or why the link went down
    std::string payload;
  };
  // Swaps the whole queue out under the lock, so items are handled without holding the mutex and
  // the link's thread is never blocked while rows are drawn. Returns an empty deque when nothing
  // arrived.
  std::deque<Item> Take() {
    std::lock_guard lock(mutex);
    std::deque<Item> taken;
    taken.swap(items);
    return taken;
  }

 private:
  // Wakes only after the lock is released. Any item pushed before a Wake is seen by the Take that
  // follows it.
  void Post(Item item) {
    {
      std::lock_guard lock(mutex);
      items.push_back(std::move(item));
    }
    loop.Wake();
  }
  ConsoleLoop& loop;
  std::mutex mutex;
  std::deque<Item> items;
};

// Wall-clock milliseconds since the epoch, given to the table as the time now.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int RunWatchCommand(const std::vector<std::string>& arguments) {
  BrokerOptions broker;
  bool silentOnly = false;
  OptionReader reader(arguments);
  const bool read = reader.ReadAll([&] {
    const std::string& option = reader.Name();
    if (!reader.IsOption()) {
      // Only one positional argument is accepted as the broker address.
      if (!broker.address.empty()) return reader.Fail("one broker only");
      broker.address = reader.Positional();
    } else if (option == "--silent-only") {
      if (!reader.NoValue()) return false;
      silentOnly = true;
    } else if (option == "--credentials") {
      if (!reader.Value(broker.credentialsFile)) return false;
    } else if (option == "--ca") {
      if (!reader.Value(broker.caFile)) return false;
    } else {
      return reader.Unknown();
    }
    return true;
  });
  // A successful parse with no address and no --help is also a usage error.
  if (!read || (!reader.WantsHelp() && broker.address.empty())) {
    std::fputs(("delvarine watch: " +
                (read ? std::string("give the broker's address") : reader.Problem()) + "\n")
                   .c_str(),
               stderr);
    std::fputs(kWatchUsage, stderr);
    return 2;
  }
  if (reader.WantsHelp()) {
    std::fputs(kWatchUsage, stdout);
    return 0;
  }
  std::string problem;
  std::optional<BrokerLink::Options> options = LinkOptionsOf(broker, problem);
  if (!options) {
    std::fputs(("delvarine watch: " + problem + "\n").c_str(), stderr);
    return 2;
  }
  std::random_device random;
  // Adds a random suffix of 0 to 999999, making it unlikely that two watchers on one broker share
  // a client id.
  options->clientId = "delvarine-watch-" + std::to_string(random() % 1000000);

  ConsoleLoop loop;
  platform::PrepareProcess();
  ConsoleOutput out(1, 1024 * 1024);
  ConsoleOutput messages(2, 64 * 1024);
  const bool terminal = platform::IsTerminal(1);
  WatchInbox inbox(loop);
  std::unique_ptr<BrokerLink> link = MakeBrokerLink();
  // Subscriptions are registered before Start. The '+' wildcard matches one topic level, such as
  // PREFIX/s1/tx/1234.
  link->Subscribe(options->address.prefix + "/+/tx/+");
  link->Subscribe(options->address.prefix + "/+/status");
  if (!link->Start(*options, inbox, problem)) {
    std::fputs(("delvarine watch: " + problem + "\n").c_str(), stderr);
    return 1;
  }
  const std::string brokerText = options->address.Text();
  StationTable table(options->address.prefix);
  bool saidDown = false;
  // On a terminal the empty table is drawn once before any message arrives.
  bool redraw = terminal;
  int result = 0;
  for (;;) {
    for (const WatchInbox::Item& item : inbox.Take()) {
      switch (item.kind) {
        case WatchInbox::Kind::kUp:
          messages.Append("delvarine watch: watching " + brokerText + "\n");
          saidDown = false;
          break;
        case WatchInbox::Kind::kDown:
          if (!saidDown) {
            messages.Append("delvarine watch: the broker " + brokerText + " cannot be reached (" +
                            item.first + "); trying again\n");
          }
          saidDown = true;
          break;
        case WatchInbox::Kind::kMessage:
          // A key comes back only when the table took the message. Piped output prints that row
          // alone, and with --silent-only only if the row exists and is silent.
          if (const auto key = table.Take(item.first, item.payload)) {
            redraw = terminal;
            const StationTable::Row* row = table.Find(*key);
            if (!terminal && (!silentOnly || (row != nullptr && row->silent))) {
              out.Append(table.RowLine(*key, NowMs()) + "\n");
            }
          }
          break;
      }
    }
    if (redraw) {
      // Home and clear, then the table: redrawn in place.
      out.Append("\x1b[H\x1b[2J" + table.Render(NowMs(), silentOnly));
      redraw = false;
    }
    messages.Flush();
    // Once stdout is closed, the watch ends.
    if (out.Flush() == ConsoleOutput::State::kClosed) break;
    // A terminal wakes at least once a second to redraw. Piped output waits until it is woken or
    // an end request comes.
    const ConsoleLoop::Result waited = loop.Wait(terminal ? 1000 : -1);
    if (waited.failed) {
      result = 1;
      break;
    }
    if (waited.ended) break;
    // A terminal's "silent for" goes on counting.
    if (!waited.woken && terminal) redraw = true;
  }
  // The link is stopped before the outputs drain, so no new events arrive while they finish.
  link->Stop(std::chrono::milliseconds(2000));
  out.Drain(std::chrono::milliseconds(500));
  messages.Drain(std::chrono::milliseconds(500));
  return result;
}
