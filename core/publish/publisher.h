#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brokerlink.h"
#include "logspool.h"
#include "payloads.h"
#include "receptionlistener.h"
#include "transmitterstates.h"

struct PublishSettings {
  BrokerAddress address;
  std::string password;
  std::string caFile;
  std::string station;
  std::string device;  // what the status says is read
  TransmitterStates::Followed followed;
};

// What the front ends tell their users of the publishing.
struct PublishingNews {
  enum class Kind {
    kConnected,    // the first connection of the run
    kReconnected,  // back after an outage; `lines` held back are now sent
    kDown,         // the broker cannot be reached (said once per outage)
    kRefused,      // the broker refused the user name or password
    kCaughtUp,     // everything held back was published: `lines` of them
    kSpoolFailed,  // the log cannot be read back: `reason`
    kFinished,     // the publishing ended; `lines` logged lines were never published
  };
  Kind kind = Kind::kConnected;
  std::string reason;
  std::uint64_t lines = 0;
};

// Called on the publisher's thread.
class PublisherEvents {
 public:
  virtual ~PublisherEvents() = default;
  virtual void PublishingChanged(const PublishingNews& news) = 0;
};

// Publishes one run's receptions, the state of its transmitters and its
// status on an MQTT broker, on a thread of its own: the reader and the log
// never wait for it. Lines arrive from the session and are sent at once
// while the broker takes them; what an outage holds back is read back from
// the log, in order, marked late, so memory stays bounded.
//
// Topics: PREFIX/STATION/reception (QoS 1), PREFIX/STATION/tx/NUMBER and
// PREFIX/STATION/status (retained; the Last Will makes the status offline).
class Publisher final : public ReceptionListener, private BrokerLink::Listener {
 public:
  // Lines sent and not yet taken by the broker, at most.
  static constexpr std::size_t kWindow = 64;
  // Lines kept in memory for sending; the others are read from the log.
  static constexpr std::size_t kHandoff = 1024;

  Publisher(const Clock& clock, PublishSettings settings, std::unique_ptr<BrokerLink> link,
            PublisherEvents& events);
  // Ends at once: what is not sent stays unsent, and unless Finish has
  // finished, the broker is left without a goodbye, so that its Last Will
  // says the station is offline.
  ~Publisher() override;
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  // Starts connecting. False, with `problem` set, when publishing cannot
  // start at all; the reading does not depend on it.
  bool Begin(std::string& problem);

  // ReceptionListener, on the session's thread.
  void RunStarted(const std::filesystem::path& logPath, std::int64_t elapsedMs) override;
  void Received(const Reception& line) override;
  void LogMoved(const std::filesystem::path& newPath) override;
  void RunEnded() override;

  // The serial line was lost, or is back: the status says so.
  void LineLost();
  void LineBack();

  // After the run ended: goes on until the broker has every line or `grace`
  // has passed, then disconnects and says kFinished. Returns at once.
  void Finish(std::chrono::milliseconds grace);
  bool IsFinished() const;
  // Waits up to `timeout` for Finish to finish; true when it has.
  bool WaitFinished(std::chrono::milliseconds timeout);

  // Topics, for tests and documentation.
  std::string Topic(const std::string& leaf) const;

 private:
  struct LinkEvent {
    enum class Kind { kUp, kDown, kDelivered } kind;
    int id = 0;
    std::string reason;
    bool refused = false;
  };

  // BrokerLink::Listener, on the link's thread.
  void LinkUp() override;
  void LinkDown(const std::string& reason, bool refused) override;
  void Delivered(int id) override;

  void Loop();
  void Post(LinkEvent event);
  // The status goes to `to` now (from "no line" only, when `onlyFromNoLine`);
  // a stopped run's stays.
  void ChangeStatus(StationStatus::State to, bool onlyFromNoLine);
  // The publisher thread's part of a pass.
  void HandleLinkEvent(const LinkEvent& event);
  void SendLines(std::uint64_t loggedLines);
  void SendStates(const std::vector<TransmitterState>& changed,
                  const std::optional<StationStatus>& stationStatus);
  std::uint64_t Frontier() const;
  unsigned FollowedSlots(const DecodedLine& decoded) const;
  void Say(PublishingNews::Kind kind, std::uint64_t lines = 0, std::string reason = {});

  const Clock& clock;
  const PublishSettings settings;
  std::unique_ptr<BrokerLink> link;
  PublisherEvents& events;
  std::string runName;

  // Shared with the session's and the link's threads, under `mutex`.
  mutable std::mutex mutex;
  std::condition_variable woken;
  bool stop = false;
  bool pending = false;
  bool linkUp = false;
  std::vector<LinkEvent> linkEvents;
  std::deque<PublishedLine> handoff;
  std::uint64_t logged = 0;
  // The run's log and start, once it started; where the log went on.
  std::optional<std::pair<std::filesystem::path, LocalTime>> runLog;
  std::optional<std::filesystem::path> movedTo;
  TransmitterStates states;
  StationStatus status;
  bool statusChanged = false;
  std::optional<std::chrono::steady_clock::time_point> finishBy;
  bool finished = false;

  // The publisher thread's own.
  bool connected = false;
  bool everConnected = false;
  bool saidDown = false;
  bool saidRefused = false;
  std::map<int, std::uint64_t> inFlight;  // message id: line sequence, 0 for a state
  std::uint64_t nextSequence = 1;
  std::uint64_t lateSent = 0;  // lines sent late since the last catch-up
  bool spoolProblemSaid = false;
  bool spoolWaiting = false;  // the log does not hold the next line yet
  std::optional<LogSpool> spool;
  std::deque<PublishedLine> spooled;
  std::deque<PublishedLine> ready;
  std::vector<PublishingNews> news;  // told once the mutex is let go
  std::thread thread;
};

// The UTC offset, in minutes, of the local time `local` in the system's
// time zone.
int UtcOffsetOf(const LocalTime& local);
