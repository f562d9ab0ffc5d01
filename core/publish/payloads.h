#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "localtime.h"
#include "recordlayout.h"

// A received line as it is published.
struct PublishedLine {
  std::uint64_t sequence = 0;  // 1 for the run's first line
  LocalTime time;
  int utcOffsetMinutes = 0;
  std::optional<std::int64_t> elapsedMs;  // known for live lines only
  std::string line;                       // the received bytes without the line end
  DecodedLine decoded;
  unsigned countedSlots = 0;  // a bit per slot that counted it
  bool late = false;          // published after an outage, read back from the log
};

// What the retained tx/ID topic says of one transmitter.
struct TransmitterState {
  std::string number;
  std::optional<LocalTime> lastHeard;
  int lastHeardOffset = 0;
  std::uint64_t receptions = 0;
  char level = '\0';
  bool silent = false;
  LocalTime silentSince;  // the last reception, or the run's start
  int silentSinceOffset = 0;
  std::int64_t silenceLimitMs = 0;  // 0: none
  int slot = -1;                    // the followed slot (0-based), -1: none
};

struct StationStatus {
  enum class State { kReading, kNoLine, kStopped };
  State state = State::kReading;
  std::string device;
  LocalTime since;
  int sinceOffset = 0;
  std::string run;  // the log file's name
};

// `text` as a JSON string with its quotes. UTF-8 stays; a byte that is no
// part of valid UTF-8 becomes \u00XX (its Latin-1 reading).
std::string JsonString(std::string_view text);
// "2026-12-13T01:02:03.456+03:00".
std::string IsoTime(const LocalTime& time, int utcOffsetMinutes);

std::string ReceptionPayload(const PublishedLine& line, std::string_view station,
                             std::string_view run);
std::string TransmitterPayload(const TransmitterState& state, std::string_view station);
std::string StatusPayload(const StationStatus& status, std::string_view station);
std::string OfflinePayload(std::string_view station);

// True when `text` is valid UTF-8 (topics must be).
bool IsUtf8(std::string_view text);
