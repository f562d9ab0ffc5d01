#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "payloads.h"
#include "slotcontrols.h"

// The state of every transmitter a run heard, and of the followed ones from
// its start, for the retained tx topics: what changed since the last take.
// Silences are measured on the clock's jump-free scale.
class TransmitterStates {
 public:
  // Transmitters kept at most: a line full of noise cannot grow it further.
  static constexpr std::size_t kMaxTransmitters = 4096;

  struct Followed {
    std::array<std::string, kSlotCount> numbers;  // 4 characters, or empty
    std::array<std::int64_t, kSlotCount> silenceLimitMs{};
  };
  // A run starts at `now` (`elapsedMs` on the jump-free scale).
  void Start(const Followed& followed, const LocalTime& now, int utcOffset, std::int64_t elapsedMs);
  // A reception of `number`.
  void Heard(const std::string& number, char level, const LocalTime& time, int utcOffset,
             std::int64_t elapsedMs);
  // Marks the silences that passed their limits by `nowMs`.
  void Check(std::int64_t nowMs);
  // Milliseconds from `nowMs` until a limit passes; -1 when none can.
  std::int64_t NextDueMs(std::int64_t nowMs) const;
  std::vector<TransmitterState> TakeChanged();
  // Every state, changed or not (after a reconnect).
  std::vector<TransmitterState> All() const;
  // Receptions of transmitters past kMaxTransmitters, not kept.
  std::uint64_t Unkept() const { return unkept; }

 private:
  struct Entry {
    TransmitterState state;
    std::int64_t lastElapsedMs = 0;
    bool changed = false;
  };
  std::map<std::string, Entry> entries;
  std::uint64_t unkept = 0;
};
