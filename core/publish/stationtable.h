#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Every station's transmitters as their retained topics tell them, for
// `delvarine watch`: PREFIX/STATION/tx/NUMBER and PREFIX/STATION/status.
class StationTable {
 public:
  struct Row {
    std::string station;
    std::string number;
    std::string lastHeard;  // the station's local time, "2026-12-13 01:02:03"; empty: never
    std::uint64_t receptions = 0;
    std::string level;
    bool silent = false;
    std::optional<std::int64_t> silentSinceMs;  // UTC milliseconds since 1970
  };

  explicit StationTable(std::string topicPrefix) : prefix(std::move(topicPrefix)) {}

  // Takes one message; the key of the row it changed, or nothing (a status,
  // a topic or payload of another kind, a row past kMaxRows).
  std::optional<std::pair<std::string, std::string>> Take(std::string_view topic,
                                                          std::string_view payload);

  // The table, a header and a line per row (only the silent ones when
  // `silentOnly`), as of `nowMs` (UTC milliseconds since 1970).
  std::string Render(std::int64_t nowMs, bool silentOnly) const;
  // One row's line, as the table has it.
  std::string RowLine(const std::pair<std::string, std::string>& key, std::int64_t nowMs) const;
  const Row* Find(const std::pair<std::string, std::string>& key) const;

  static constexpr std::size_t kMaxRows = 65536;

 private:
  std::string StationText(const std::string& station) const;

  std::string prefix;
  std::map<std::pair<std::string, std::string>, Row> rows;
  std::map<std::string, std::string> stationState;  // "reading", "offline", ...
};

// "2026-12-13T01:02:03.456+03:00" as UTC milliseconds since 1970.
std::optional<std::int64_t> ParseIsoTime(std::string_view text);
