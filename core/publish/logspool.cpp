/*
 * Reads a run's record lines back from its log file by byte offset, for LogSpool::Read to hand out
 * by sequence number. Read fills a buffer in 64 KiB chunks and lets RecordLineLength decide where
 * each record line ends, skipping any other line. Each record is dated from the run's start, and
 * NextDay moves the date on when the time of day jumps back by half a day or more. Offset, next
 * sequence, date and previous time persist between calls, so a later Read resumes where the last
 * one stopped, while asking for an earlier sequence starts over from the file's beginning.
 */
#include "logspool.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "fileio.h"
#include "recordlayout.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// The day after `date` (its time kept).
LocalTime NextDay(LocalTime date) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  // (date.month + 11) % 12 maps months 1 to 12 onto indexes 0 to 11, e.g. month 1 gives 0 and
  // month 12 gives 11; February of a leap year takes 29 instead.
  const int monthDays =
      date.month == 2 && leap ? 29 : kDays[static_cast<std::size_t>((date.month + 11) % 12)];
  if (++date.day > monthDays) {
    date.day = 1;
    if (++date.month > 12) {
      date.month = 1;
      ++date.year;
    }
  }
  return date;
}

std::string ReceivedBytes(std::string_view record) {
  std::string bytes;
  const auto take = [&](const auto& places) {
    for (const std::size_t place : places) {
      if (record[place] == '\0') break;
      bytes += record[place];
    }
  };
  // Which layout places hold the received bytes depends on whether the record has the long length;
  // a NUL ends the bytes early.
  if (record.size() == recordlayout::kLongRecordLength) {
    take(recordlayout::kLongPlaces);
  } else {
    take(recordlayout::kShortPlaces);
  }
  // A short line keeps its own line end inside the record.
  if (const std::size_t end = bytes.find_first_of("\r\n"); end != std::string::npos) {
    bytes.resize(end);
  }
  return bytes;
}

}  // namespace

int RecordLineLength(std::string_view text) {
  using namespace recordlayout;
  // Too short to hold a record time: a line end already there means a line that is no record,
  // while no line end means more may still come.
  if (text.size() < kRecordTimeLength) return text.find('\n') == std::string_view::npos ? -1 : 0;
  if (!HasRecordTime(text)) return 0;
  // Only the record time is known so far, so more bytes are needed before the short form can be
  // judged.
  if (text.size() < kShortRecordLength) return -1;
  if (text[kShortRecordLength - 1] == '\n' && text[20] == ' ') return kShortRecordLength;
  if (text.size() < kLongRecordLength) return -1;
  return text[kLongRecordLength - 1] == '\n' ? static_cast<int>(kLongRecordLength) : 0;
}

LogSpool::LogSpool(std::filesystem::path logPath, const LocalTime& runStart)
    : path(std::move(logPath)), start(runStart) {
  Rewind();
}

void LogSpool::MoveTo(std::filesystem::path newPath) {
  path = std::move(newPath);
  Rewind();
}

void LogSpool::Rewind() {
  offset = 0;
  nextSequence = 1;
  date = start;
  // A first line after midnight follows a start before it.
  previousMsOfDay =
      ((start.hour * 60LL + start.minute) * 60 + start.second) * 1000 + start.millisecond;
}

bool LogSpool::Read(std::uint64_t sequence, std::size_t count, std::vector<PublishedLine>& lines,
                    std::string& problem) {
  // Sequences only run forward from the current position, so an earlier one means reading again
  // from the file's start.
  if (sequence < nextSequence) Rewind();
  const int fd = platform::OpenForReading(path);
  if (fd < 0) {
    problem = "cannot read the log " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  std::string buffer;
  std::size_t taken = 0;
  bool atEnd = false;
  // Keeps buffer[taken] at file position `offset`: consumed bytes are dropped, and the next chunk
  // is read at offset plus what the buffer still holds.
  const auto refill = [&] {
    buffer.erase(0, taken);
    taken = 0;
    const std::size_t had = buffer.size();
    buffer.resize(had + kChunk);
    const std::int64_t read =
        platform::ReadAt(fd, buffer.data() + had, kChunk, offset + static_cast<std::int64_t>(had));
    if (read < 0) {
      problem = "cannot read the log " + path.string() + ": " + std::strerror(errno);
      return false;
    }
    buffer.resize(had + static_cast<std::size_t>(read));
    atEnd = read == 0;
    return true;
  };
  bool good = true;
  while (count > 0) {
    const std::string_view rest = std::string_view(buffer).substr(taken);
    // Refills until a whole long record could be present, so RecordLineLength sees enough bytes
    // unless the file has ended.
    if (rest.size() < recordlayout::kLongRecordLength && !atEnd) {
      if (!(good = refill())) break;
      continue;
    }
    const int length = RecordLineLength(rest);
    const std::size_t end = rest.find('\n');
    // A line not whole yet: the writer has not finished it, or it lies
    // past the buffer. A line longer than a chunk is none of ours.
    if (length < 0 || (length == 0 && end == std::string_view::npos && rest.size() < kChunk)) {
      if (atEnd) break;
      if (!(good = refill())) break;
      continue;
    }
    // A line that is no record is skipped up to its line end, or a whole chunk's worth when it has
    // none.
    std::size_t used = end == std::string_view::npos ? rest.size() : end + 1;
    if (length > 0) {
      used = static_cast<std::size_t>(length);
      const std::string_view record = rest.substr(0, used);
      const auto digits = [&](std::size_t at) {
        return recordlayout::TwoDigits(record[at], record[at + 1]);
      };
      LocalTime time;
      time.hour = digits(0);
      time.minute = digits(5);
      time.second = digits(10);
      // Three fraction digits, two at 15 and one at 17, e.g. "45" and '6' give 456; a non-digit
      // third place counts as 0.
      time.millisecond =
          digits(15) * 10 + (record[17] >= '0' && record[17] <= '9' ? record[17] - '0' : 0);
      const std::int64_t msOfDay =
          ((time.hour * 60LL + time.minute) * 60 + time.second) * 1000 + time.millisecond;
      // For example, with the previous line at 23:59:00.000 (86,340,000 ms) and this one at
      // 00:00:05.000 (5,000 ms), 5,000 ≤ 86,340,000 − 43,200,000, so the date moves to the next
      // day.
      if (previousMsOfDay >= 0 && msOfDay <= previousMsOfDay - kDayMs / 2) date = NextDay(date);
      previousMsOfDay = msOfDay;
      // Lines before `sequence` still advance the date and the count but are not returned.
      if (nextSequence >= sequence) {
        time.year = date.year;
        time.month = date.month;
        time.day = date.day;
        PublishedLine line;
        line.sequence = nextSequence;
        line.time = time;
        line.decoded = recordlayout::DecodeRecordLine(record);
        line.line = ReceivedBytes(record);
        // Everything read back from the log is marked late.
        line.late = true;
        lines.push_back(std::move(line));
        --count;
      }
      ++nextSequence;
    }
    taken += used;
    offset += static_cast<std::int64_t>(used);
  }
  platform::CloseFile(fd);
  return good;
}
