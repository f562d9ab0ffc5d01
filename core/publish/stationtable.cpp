/*
 * Keeps a table of every station's transmitters, built from retained broker messages, and renders
 * it as fixed-width text. Take reads one message's topic and JSON payload. A status leaf records
 * the station's state, and a tx leaf creates or updates the row keyed by station and number.
 * Render and RowLine read the rows back, padding columns by character count and working out how
 * long a silent transmitter has been silent from ParseIsoTime's UTC milliseconds and the caller's
 * now. Control characters in broker text are replaced before the text is stored.
 */
#include "stationtable.h"

#include <cstdio>

#include "jsonfields.h"
#include "silencewatch.h"

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so a leap day falls at the end of its year; the era is the
  // 400-year block, and subtracting 399 first makes the division round down for negative years.
  // For 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 ×
  // 146097 + 135080 − 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// A field's text, its control characters shown as '?': what a broker sends
// must not steer the terminal.
std::string Field(const JsonFields& fields, const std::string& name) {
  const auto found = fields.find(name);
  // A missing or null field reads as empty text, which callers treat as absent: no number drops
  // the message, and no time gives no silentSinceMs.
  if (found == fields.end() || found->second.kind == JsonField::Kind::kNull) return {};
  std::string text = found->second.text;
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

std::string Padded(std::string text, std::size_t width) {
  // Columns count characters, not bytes: UTF-8 continuation bytes take none.
  std::size_t shown = 0;
  // Text longer than the width is kept whole and pushes the later columns to the right.
  for (const char c : text) shown += (static_cast<unsigned char>(c) & 0xc0) == 0x80 ? 0 : 1;
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

}  // namespace

std::optional<std::int64_t> ParseIsoTime(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  int offsetHours = 0, offsetMinutes = 0;
  char sign = '+';
  const std::string copy(text);
  // All ten fields must match, so a time without milliseconds, or with a Z instead of an offset,
  // yields nothing; only month and day are range-checked. The offset is subtracted, so
  // 01:02:03.456+03:00 becomes 22:02:03.456 UTC on the day before.
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c%2d:%2d", &year, &month, &day, &hour,
                  &minute, &second, &millisecond, &sign, &offsetHours, &offsetMinutes) != 10 ||
      (sign != '+' && sign != '-') || month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  const std::int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const std::int64_t local =
      ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + millisecond;
  const std::int64_t offset = (offsetHours * 60LL + offsetMinutes) * 60000 * (sign == '-' ? -1 : 1);
  return local - offset;
}

std::optional<std::pair<std::string, std::string>> StationTable::Take(std::string_view topic,
                                                                      std::string_view payload) {
  // The station is the topic segment after the prefix, and whatever follows the next slash is the
  // leaf; the station name is cleaned the same way Field cleans payload text.
  if (!topic.starts_with(prefix + "/")) return std::nullopt;
  topic.remove_prefix(prefix.size() + 1);
  const std::size_t slash = topic.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string station(topic.substr(0, slash));
  for (char& c : station) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  const std::string_view leaf = topic.substr(slash + 1);
  // A payload that is not JSON is dropped before the leaf is looked at, even for a status.
  const std::optional<JsonFields> fields = ParseJsonFields(payload);
  if (!fields) return std::nullopt;
  if (leaf == "status") {
    stationState[station] = Field(*fields, "state");
    return std::nullopt;
  }
  if (!leaf.starts_with("tx/")) return std::nullopt;
  // The row's number comes from the payload, not from the topic's NUMBER segment; a payload
  // without a number changes nothing.
  std::pair<std::string, std::string> key(station, Field(*fields, "number"));
  if (key.second.empty()) return std::nullopt;
  auto found = rows.find(key);
  if (found == rows.end()) {
    // Past kMaxRows, new keys are ignored, while rows already kept go on being updated.
    if (rows.size() >= kMaxRows) return std::nullopt;
    found = rows.emplace(key, Row{}).first;
  }
  Row& row = found->second;
  row.station = station;
  row.number = key.second;
  row.lastHeard = Field(*fields, "last_heard");
  // A stamp such as ParseIsoTime takes becomes "YYYY-MM-DD hh:mm:ss", dropping the T, the
  // milliseconds and the offset; shorter text is kept as it is.
  if (row.lastHeard.size() >= 19) {
    row.lastHeard = row.lastHeard.substr(0, 10) + " " + row.lastHeard.substr(11, 8);
  }
  // Text that is not a number gives 0 receptions; silent is set only by the exact text true.
  row.receptions = std::strtoull(Field(*fields, "receptions").c_str(), nullptr, 10);
  row.level = Field(*fields, "level");
  row.silent = Field(*fields, "silent") == "true";
  row.silentSinceMs = ParseIsoTime(Field(*fields, "silent_since"));
  return key;
}

const StationTable::Row* StationTable::Find(const std::pair<std::string, std::string>& key) const {
  const auto found = rows.find(key);
  return found == rows.end() ? nullptr : &found->second;
}

std::string StationTable::StationText(const std::string& station) const {
  const auto state = stationState.find(station);
  // A station with no status yet, or one that is reading, is shown by its name alone; any other
  // state is added in brackets.
  if (state == stationState.end() || state->second == "reading") return station;
  return station + " (" + state->second + ")";
}

std::string StationTable::RowLine(const std::pair<std::string, std::string>& key,
                                  std::int64_t nowMs) const {
  const Row* row = Find(key);
  if (row == nullptr) return {};
  std::string silentFor;
  // A silent row with a readable start shows how long it has been silent, clamped at zero when the
  // start lies after nowMs; a silent row without a start shows yes; a row that is not silent
  // leaves the column empty.
  if (row->silent) {
    silentFor = row->silentSinceMs
                    ? DescribeDuration(std::max<std::int64_t>(0, nowMs - *row->silentSinceMs))
                    : "yes";
  }
  return Padded(StationText(row->station), 20) + " " + Padded(row->number, 11) + " " +
         Padded(row->lastHeard.empty() ? "never" : row->lastHeard, 19) + " " +
         Padded(std::to_string(row->receptions), 10) + " " + Padded(row->level, 5) + " " +
         silentFor;
}

std::string StationTable::Render(std::int64_t nowMs, bool silentOnly) const {
  std::string table = Padded("station", 20) + " " + Padded("transmitter", 11) + " " +
                      Padded("last heard", 19) + " " + Padded("receptions", 10) + " " +
                      Padded("level", 5) + " silent for\n";
  // Rows come in key order: by station, then by transmitter number as text.
  for (const auto& [key, row] : rows) {
    if (silentOnly && !row.silent) continue;
    table += RowLine(key, nowMs) + "\n";
  }
  return table;
}
