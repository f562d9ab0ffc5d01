#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "localtime.h"
#include "payloads.h"

// Reads a run's received lines back from its log, for what an outage of the
// broker held back: the log is the spool, so memory stays bounded whatever
// the outage. A line's date follows the run's start, one day on at each step
// back of 12 hours or more. The received bytes are those the log's record
// line keeps.
class LogSpool {
 public:
  LogSpool(std::filesystem::path logPath, const LocalTime& runStart);

  // The log goes on under `newPath` with every line written before.
  void MoveTo(std::filesystem::path newPath);
  // Up to `count` lines from line `sequence` (1 for the first) on, appended
  // to `lines`: fewer when the log does not hold them yet. False with
  // `problem` set when the log cannot be read.
  bool Read(std::uint64_t sequence, std::size_t count, std::vector<PublishedLine>& lines,
            std::string& problem);

 private:
  void Rewind();

  std::filesystem::path path;
  LocalTime start;
  // Where the next record line begins, its sequence number, its date's day
  // and the time of day of the line before it.
  std::int64_t offset = 0;
  std::uint64_t nextSequence = 1;
  LocalTime date;
  std::int64_t previousMsOfDay = -1;
};

// The length of the record line at the start of `text`: 33 or 40, 0 when it
// is none, -1 when `text` may be the start of one that is not whole yet.
int RecordLineLength(std::string_view text);
