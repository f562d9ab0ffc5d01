/*
 * Publishes a station's receptions, transmitter states and status to a broker through a
 * BrokerLink. The reading side's calls and the link's callbacks only record under `mutex`, set
 * `pending` and wake Loop, which takes a snapshot on its own thread and publishes with the lock
 * released. Reception lines go in sequence order with at most kWindow unacknowledged, taken from
 * memory while memory holds them and otherwise read back from the run's log through LogSpool.
 * inFlight maps each message id to its line's sequence, or 0 for a retained state, so a dropped
 * connection resends from the oldest unacknowledged line. Begin starts the link and Loop; Finish
 * sets a deadline, after which Loop stops the link and marks the publisher finished.
 */
#include "publisher.h"

#include <random>
#include <system_error>

#include "pathtext.h"
#include "processinfo.h"

namespace {

using Steady = std::chrono::steady_clock;
// How soon a log that does not hold the next line yet is read again.
constexpr auto kSpoolRetry = std::chrono::milliseconds(200);

std::string ClientId(const std::string& station) {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  // ASCII only: a station's name may be Cyrillic, and a cut one would not
  // even be UTF-8, which the client refuses.
  (void)station;
  std::string id = "delvarine-";
  // Sixteen random hex digits after a fixed ASCII prefix make the id differ from one start to the
  // next.
  for (int i = 0; i < 16; ++i) id += kHex[random() % 16];
  return id;
}

// The received bytes of a stamped line: without the stamp and the line end.
std::string ReceivedText(std::string_view stamped) {
  // For example, a stamped line ending in "\r\n" loses both line-end bytes, and one ending in a
  // bare "\n" loses just that one.
  if (recordlayout::HasStamp(stamped)) stamped.remove_prefix(recordlayout::kStampLength);
  if (stamped.ends_with('\n')) stamped.remove_suffix(1);
  if (stamped.ends_with('\r')) stamped.remove_suffix(1);
  return std::string(stamped);
}

}  // namespace

int UtcOffsetOf(const LocalTime& local) {
  // The seconds the local clock shows at instant `seconds`, minus `seconds` itself, give that
  // instant's offset.
  const auto offsetAt = [](std::int64_t seconds) {
    const std::tm tm = platform::LocalTimeOf(static_cast<std::time_t>(seconds));
    const LocalTime there{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                          tm.tm_min,         tm.tm_sec,     0};
    return CalendarMs(there) / 1000 - seconds;
  };
  const std::int64_t asUtc = CalendarMs(local) / 1000;
  // Read as UTC, the local time is off by the offset; the guess corrects it to the real instant,
  // and that instant's offset is returned, so a time near a daylight-saving change gets the offset
  // in force there. For UTC+3, 12:00 read as UTC shows 15:00 locally, a guess of 10,800 s; the
  // instant 09:00 UTC again gives 10,800 s, returned as 180 minutes.
  const std::int64_t guess = offsetAt(asUtc);
  return static_cast<int>(offsetAt(asUtc - guess) / 60);
}

Publisher::Publisher(const Clock& sessionClock, PublishSettings publishSettings,
                     std::unique_ptr<BrokerLink> brokerLink, PublisherEvents& publisherEvents)
    : clock(sessionClock),
      settings(std::move(publishSettings)),
      link(std::move(brokerLink)),
      events(publisherEvents) {}

Publisher::~Publisher() {
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  woken.notify_all();
  if (thread.joinable()) thread.join();
  // After Finish the link is stopped already; this one says no goodbye.
  link->Stop(std::chrono::milliseconds(2000), false);
}

std::string Publisher::Topic(const std::string& leaf) const {
  return settings.address.prefix + "/" + settings.station + "/" + leaf;
}

bool Publisher::Begin(std::string& problem) {
  BrokerLink::Options options;
  options.address = settings.address;
  options.password = settings.password;
  options.caFile = settings.caFile;
  options.clientId = ClientId(settings.station);
  // If the link goes without a DISCONNECT, the broker publishes the offline payload on the status
  // topic.
  options.willTopic = Topic("status");
  options.willPayload = OfflinePayload(settings.station);
  if (!link->Start(options, *this, problem)) return false;
  try {
    thread = std::thread(&Publisher::Loop, this);
  } catch (const std::system_error& error) {
    // The link has already started, so a thread that cannot start means stopping the link again
    // before failing.
    problem = std::string("cannot start the publishing thread: ") + error.what();
    link->Stop(std::chrono::milliseconds(2000));
    return false;
  }
  return true;
}

void Publisher::RunStarted(const std::filesystem::path& logPath, std::int64_t elapsedMs) {
  const LocalTime now = clock.Now();
  const int offset = UtcOffsetOf(now);
  {
    std::lock_guard lock(mutex);
    // Loop makes the spool itself from this path and start time, on its own thread.
    runLog.emplace(logPath, now);
    runName = platform::PathToText(logPath.filename());
    states.Start(settings.followed, now, offset, elapsedMs);
    status = {StationStatus::State::kReading, settings.device, now, offset, runName};
    statusChanged = true;
    pending = true;
  }
  woken.notify_all();
}

void Publisher::Received(const Reception& reception) {
  PublishedLine line;
  line.time = reception.time;
  line.utcOffsetMinutes = UtcOffsetOf(reception.time);
  line.elapsedMs = reception.elapsedMs;
  line.line = ReceivedText(reception.stamped);
  line.decoded = reception.decoded;
  line.countedSlots = reception.countedSlots;
  {
    std::lock_guard lock(mutex);
    // Each line takes the next sequence number after `logged`.
    line.sequence = ++logged;
    // A line received while the link is down is marked late.
    line.late = !linkUp;
    if (reception.decoded.reception) {
      states.Heard(std::string(reception.decoded.number.data(), 4), reception.decoded.level,
                   reception.time, line.utcOffsetMinutes, reception.elapsedMs);
    }
    // Beyond this the log holds the lines until they are sent.
    if (handoff.size() < kHandoff) handoff.push_back(std::move(line));
    pending = true;
  }
  woken.notify_all();
}

void Publisher::LogMoved(const std::filesystem::path& newPath) {
  {
    std::lock_guard lock(mutex);
    // Loop applies the move to the spool on its next pass.
    movedTo = newPath;
    pending = true;
  }
  woken.notify_all();
}

void Publisher::RunEnded() { ChangeStatus(StationStatus::State::kStopped, false); }

void Publisher::LineLost() { ChangeStatus(StationStatus::State::kNoLine, false); }

void Publisher::LineBack() { ChangeStatus(StationStatus::State::kReading, true); }

void Publisher::ChangeStatus(StationStatus::State to, bool onlyFromNoLine) {
  const LocalTime now = clock.Now();
  {
    std::lock_guard lock(mutex);
    // No status change happens before a run starts or after it has stopped, and LineBack only
    // leaves kNoLine.
    if (!runLog || status.state == StationStatus::State::kStopped) return;
    if (onlyFromNoLine && status.state != StationStatus::State::kNoLine) return;
    status.state = to;
    status.since = now;
    status.sinceOffset = UtcOffsetOf(now);
    statusChanged = true;
    pending = true;
  }
  woken.notify_all();
}

void Publisher::Finish(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(mutex);
    // Loop wakes by this deadline even with nothing else to do.
    finishBy = Steady::now() + grace;
    pending = true;
  }
  woken.notify_all();
}

bool Publisher::IsFinished() const {
  std::lock_guard lock(mutex);
  return finished;
}

bool Publisher::WaitFinished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  return woken.wait_for(lock, timeout, [&] { return finished; });
}

void Publisher::LinkUp() { Post({LinkEvent::Kind::kUp, 0, {}, false}); }

void Publisher::LinkDown(const std::string& reason, bool refused) {
  Post({LinkEvent::Kind::kDown, 0, reason, refused});
}

void Publisher::Delivered(int id) { Post({LinkEvent::Kind::kDelivered, id, {}, false}); }

void Publisher::Post(LinkEvent event) {
  {
    std::lock_guard lock(mutex);
    // linkUp follows the latest Up or Down for Received's late flag; Loop's own `connected`
    // changes only when Loop handles the events.
    if (event.kind != LinkEvent::Kind::kDelivered) linkUp = event.kind == LinkEvent::Kind::kUp;
    linkEvents.push_back(std::move(event));
    pending = true;
  }
  woken.notify_all();
}

void Publisher::Say(PublishingNews::Kind kind, std::uint64_t lines, std::string reason) {
  news.push_back({kind, std::move(reason), lines});
}

std::uint64_t Publisher::Frontier() const {
  // For example, nextSequence 10 with inFlight {5: 7, 6: 0, 7: 8} gives 7; retained states, with
  // sequence 0, never hold it back.
  std::uint64_t frontier = nextSequence;
  for (const auto& [id, sequence] : inFlight) {
    if (sequence != 0 && sequence < frontier) frontier = sequence;
  }
  return frontier;
}

// Spooled lines come back from the log without counted slots, so this recomputes them as the slots
// whose followed number matches.
unsigned Publisher::FollowedSlots(const DecodedLine& decoded) const {
  if (!decoded.reception) return 0;
  const std::string number(decoded.number.data(), 4);
  unsigned slots = 0;
  for (int k = 0; k < kSlotCount; ++k) {
    if (settings.followed.numbers[static_cast<std::size_t>(k)] == number) slots |= 1u << k;
  }
  return slots;
}

void Publisher::HandleLinkEvent(const LinkEvent& event) {
  switch (event.kind) {
    case LinkEvent::Kind::kUp:
      connected = true;
      // Ids from the previous connection are dropped; the resend point was already set when that
      // connection went down.
      inFlight.clear();
      if (everConnected) {
        // The count of lines still to send, e.g. logged 120 and frontier 101 give 20.
        Say(PublishingNews::Kind::kReconnected, logged - Frontier() + 1);
      } else {
        Say(PublishingNews::Kind::kConnected);
      }
      everConnected = true;
      saidDown = false;
      saidRefused = false;
      break;
    case LinkEvent::Kind::kDown:
      if (connected) {
        // What the lost connection had not delivered goes again.
        nextSequence = Frontier();
        inFlight.clear();
        connected = false;
      }
      // Once per outage each: unreachable, and refused.
      if (event.refused ? !saidRefused : !saidDown) {
        Say(event.refused ? PublishingNews::Kind::kRefused : PublishingNews::Kind::kDown, 0,
            event.reason);
        (event.refused ? saidRefused : saidDown) = true;
      }
      break;
    case LinkEvent::Kind::kDelivered:
      // Ignored while disconnected, since inFlight was cleared when the connection dropped.
      if (connected) inFlight.erase(event.id);
      break;
  }
}

void Publisher::SendStates(const std::vector<TransmitterState>& changed,
                           const std::optional<StationStatus>& stationStatus) {
  for (const TransmitterState& state : changed) {
    // Retained, so the broker keeps each transmitter's latest state; a failed publish is not
    // retried here, because a reconnect sends all states again.
    const int id = link->Publish(Topic("tx/" + TopicLevel(state.number)),
                                 TransmitterPayload(state, settings.station), true);
    // Sequence 0 marks a state message, which counts toward Loop's delivery check on finishing but
    // not toward the line window or Frontier.
    if (id >= 0) inFlight[id] = 0;
  }
  if (stationStatus) {
    const int id =
        link->Publish(Topic("status"), StatusPayload(*stationStatus, settings.station), true);
    if (id >= 0) inFlight[id] = 0;
  }
}

void Publisher::SendLines(std::uint64_t loggedLines) {
  spoolWaiting = false;
  std::size_t linesInFlight = 0;
  // Only line messages count toward kWindow.
  for (const auto& [id, sequence] : inFlight) linesInFlight += sequence != 0 ? 1 : 0;
  const std::string topic = Topic("reception");
  while (linesInFlight < kWindow && nextSequence <= loggedLines) {
    while (!ready.empty() && ready.front().sequence < nextSequence) ready.pop_front();
    while (!spooled.empty() && spooled.front().sequence < nextSequence) spooled.pop_front();
    std::deque<PublishedLine>* from = nullptr;
    if (!ready.empty() && ready.front().sequence == nextSequence) {
      from = &ready;
    } else if (!spooled.empty() && spooled.front().sequence == nextSequence) {
      from = &spooled;
    } else {
      // Held back by an outage or a flood: the log has it.
      spooled.clear();
      std::vector<PublishedLine> read;
      std::string problem;
      // Reads four windows' worth at once. With no spool yet or a failed read, the problem is
      // reported once until a read works again, and Loop retries after kSpoolRetry.
      if (!spool || !spool->Read(nextSequence, kWindow * 4, read, problem)) {
        if (!spoolProblemSaid) Say(PublishingNews::Kind::kSpoolFailed, 0, problem);
        spoolProblemSaid = true;
        spoolWaiting = true;
        break;
      }
      spoolProblemSaid = false;
      // An empty read means the log does not hold the line yet.
      if (read.empty()) {
        spoolWaiting = true;
        break;
      }
      for (PublishedLine& line : read) {
        line.utcOffsetMinutes = UtcOffsetOf(line.time);
        line.countedSlots = FollowedSlots(line.decoded);
        spooled.push_back(std::move(line));
      }
      continue;
    }
    const PublishedLine& line = from->front();
    const int id = link->Publish(topic, ReceptionPayload(line, settings.station, runName), false);
    if (id < 0) break;  // the connection went; its LinkDown follows
    // The sequence is kept with the id so that a drop resends from here.
    inFlight[id] = nextSequence;
    ++linesInFlight;
    if (line.late) ++lateSent;
    ++nextSequence;
    from->pop_front();
  }
}

void Publisher::Loop() {
  std::unique_lock lock(mutex);
  for (;;) {
    if (stop) break;
    if (!pending) {
      Steady::time_point wakeAt = Steady::time_point::max();
      // Sleeps until the earliest of a transmitter state falling due, a spool retry while
      // connected, and the finish deadline, or until woken.
      const std::int64_t due = states.NextDueMs(clock.ElapsedMs(clock.Now()));
      if (due >= 0) wakeAt = std::min(wakeAt, Steady::now() + std::chrono::milliseconds(due + 1));
      if (spoolWaiting && connected) wakeAt = std::min(wakeAt, Steady::now() + kSpoolRetry);
      if (finishBy) wakeAt = std::min(wakeAt, *finishBy);
      woken.wait_until(lock, wakeAt, [&] { return stop || pending; });
      if (stop) break;
    }
    pending = false;
    std::vector<LinkEvent> taken;
    taken.swap(linkEvents);
    // Lines beyond kHandoff are dropped from memory; the log still holds them.
    while (!handoff.empty()) {
      if (ready.size() < kHandoff) ready.push_back(std::move(handoff.front()));
      handoff.pop_front();
    }
    // Lines logged after this snapshot wait for the next pass.
    const std::uint64_t loggedLines = logged;
    // The spool is made on the first pass after RunStarted, and a later move is applied to it.
    if (runLog && !spool) spool.emplace(runLog->first, runLog->second);
    if (movedTo && spool) spool->MoveTo(*movedTo);
    movedTo.reset();
    bool reconnected = false;
    for (const LinkEvent& event : taken) {
      HandleLinkEvent(event);
      reconnected = reconnected || event.kind == LinkEvent::Kind::kUp;
    }
    states.Check(clock.ElapsedMs(clock.Now()));
    std::vector<TransmitterState> changed = states.TakeChanged();
    // After a reconnect every state and the status go again, so the retained topics catch up after
    // the outage.
    if (reconnected) changed = states.All();
    std::optional<StationStatus> stationStatus;
    if (runLog && (statusChanged || reconnected)) stationStatus = status;
    statusChanged = false;
    const std::optional<Steady::time_point> finishing = finishBy;
    lock.unlock();

    // What changed while the broker was away goes with the next connection.
    if (connected) {
      SendStates(changed, stationStatus);
      SendLines(loggedLines);
      // Caught-up news is given once the lines sent late have all gone and every logged line has
      // been sent.
      if (lateSent > 0 && nextSequence > loggedLines) {
        Say(PublishingNews::Kind::kCaughtUp, lateSent);
        lateSent = 0;
      }
    }
    bool done = false;
    bool delivered = false;
    if (finishing) {
      // Delivered means connected, every logged line sent, and nothing, line or state, still
      // awaiting acknowledgement; otherwise only the deadline ends the run.
      delivered = connected && nextSequence > loggedLines && inFlight.empty();
      done = delivered || Steady::now() >= *finishing;
    }
    if (done) {
      // A goodbye only when the broker has everything, "stopped" included;
      // else its Last Will says the station is offline.
      link->Stop(std::chrono::milliseconds(2000), delivered);
      // The count of lines never acknowledged, e.g. logged 50 and frontier 48 give 3 (48, 49 and
      // 50).
      Say(PublishingNews::Kind::kFinished, loggedLines - (Frontier() - 1));
      {
        std::lock_guard finishedLock(mutex);
        finished = true;
      }
      woken.notify_all();
    }
    // News is passed on with `mutex` released, so a handler that calls back into the publisher
    // does not block on it.
    for (const PublishingNews& item : news) events.PublishingChanged(item);
    news.clear();
    // Returns with the lock released, so the destructor's join finds the thread ended.
    if (done) return;
    lock.lock();
  }
}
