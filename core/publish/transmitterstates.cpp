/*
 * Tracks the reception state and silence of each transmitter for the retained tx topics. Start
 * seeds the followed slots, Heard updates or adds the transmitter that was heard, and Check flags
 * silences on the jump-free scale. Each of these sets an entry's changed flag, which TakeChanged
 * reads and clears, so a state is handed out once per change.
 */
#include "transmitterstates.h"

void TransmitterStates::Start(const Followed& followed, const LocalTime& now, int utcOffset,
                              std::int64_t elapsedMs) {
  entries.clear();
  unkept = 0;
  for (int k = 0; k < kSlotCount; ++k) {
    const std::string& number = followed.numbers[static_cast<std::size_t>(k)];
    // Slots whose number is not four characters long are skipped; a number that appears in two
    // slots keeps the first slot and its limit.
    if (number.size() != 4 || entries.contains(number)) continue;
    Entry& entry = entries[number];
    entry.state.number = number;
    entry.state.slot = k;
    entry.state.silenceLimitMs = followed.silenceLimitMs[static_cast<std::size_t>(k)];
    entry.state.silentSince = now;
    entry.state.silentSinceOffset = utcOffset;
    entry.lastElapsedMs = elapsedMs;
    entry.changed = true;
  }
}

void TransmitterStates::Heard(const std::string& number, char level, const LocalTime& time,
                              int utcOffset, std::int64_t elapsedMs) {
  auto found = entries.find(number);
  if (found == entries.end()) {
    // Past kMaxTransmitters a new number is only counted in unkept; known numbers go on being
    // updated.
    if (entries.size() >= kMaxTransmitters) {
      ++unkept;
      return;
    }
    found = entries.emplace(number, Entry{}).first;
    found->second.state.number = number;
  }
  Entry& entry = found->second;
  entry.state.lastHeard = time;
  entry.state.lastHeardOffset = utcOffset;
  ++entry.state.receptions;
  entry.state.level = level;
  // A reception ends any silence, and the silence is measured again from this reception.
  entry.state.silent = false;
  entry.state.silentSince = time;
  entry.state.silentSinceOffset = utcOffset;
  entry.lastElapsedMs = elapsedMs;
  entry.changed = true;
}

void TransmitterStates::Check(std::int64_t nowMs) {
  for (auto& [number, entry] : entries) {
    const std::int64_t limit = entry.state.silenceLimitMs;
    // A limit of zero or less never makes a silence, and a silence is flagged only once until the
    // next reception. With lastElapsedMs 1000 and a 60000 limit, the silence is flagged from nowMs
    // 61000 on.
    if (limit <= 0 || entry.state.silent || nowMs - entry.lastElapsedMs < limit) continue;
    entry.state.silent = true;
    entry.changed = true;
  }
}

std::int64_t TransmitterStates::NextDueMs(std::int64_t nowMs) const {
  std::int64_t next = -1;
  for (const auto& [number, entry] : entries) {
    const std::int64_t limit = entry.state.silenceLimitMs;
    if (limit <= 0 || entry.state.silent) continue;
    // A silence already past due gives 0; in the example above, nowMs 31000 gives 30000.
    const std::int64_t due = std::max<std::int64_t>(0, entry.lastElapsedMs + limit - nowMs);
    if (next < 0 || due < next) next = due;
  }
  return next;
}

std::vector<TransmitterState> TransmitterStates::TakeChanged() {
  std::vector<TransmitterState> changed;
  for (auto& [number, entry] : entries) {
    if (!entry.changed) continue;
    entry.changed = false;
    changed.push_back(entry.state);
  }
  return changed;
}

std::vector<TransmitterState> TransmitterStates::All() const {
  std::vector<TransmitterState> all;
  for (const auto& [number, entry] : entries) all.push_back(entry.state);
  return all;
}
