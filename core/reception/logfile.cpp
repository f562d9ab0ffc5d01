/*
 * Names, creates and writes a run's log file through a set of injectable file calls, and formats
 * the gap summary. Create picks a free name from the start time. Append, Sync and Close then work
 * on the one open descriptor, keeping the size and line count of what was written. When the file
 * loses its name, IsGone reports it, and Recreate copies what the old descriptor can still read
 * into a new file and carries on there. Failures come back as text in lastError or in the error
 * argument.
 */
#include "logfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fileio.h"
#include "recordlayout.h"
#include "slotcontrols.h"
#include "statistics.h"
#include "textformat.h"

std::string MakeLogName(const LocalTime& time) {
  // Gives YYYY.MM.DD_hh-mm-ss.txt from the start time, each field zero-padded by PaddedNumber.
  return PaddedNumber(time.year, 4) + '.' + PaddedNumber(time.month, 2) + '.' +
         PaddedNumber(time.day, 2) + '_' + PaddedNumber(time.hour, 2) + '-' +
         PaddedNumber(time.minute, 2) + '-' + PaddedNumber(time.second, 2) + ".txt";
}

std::string FormatLogLine(std::string_view line) { return recordlayout::RecordLineOf(line); }

std::string FormatSummary(const Statistics& statistics) {
  // With no four-character transmitter number, only the leading line break and indent come out.
  // Each column is 8 wide, a number plus four spaces in the header and a count padded to 8 below,
  // so the counts line up under their numbers; slots without a number are skipped in both.
  std::string out = "\r\n    ";
  std::string header;
  int numbered = 0;
  for (const auto& number : statistics.txNumber) {
    if (number.size() != 4) continue;
    header += number + "    ";
    ++numbered;
  }
  if (numbered == 0) return out;
  out += header + "\r\n";
  for (int i = 0; i < kGapRows; ++i) {
    out += PaddedNumber(i, 2) + "  ";
    for (int k = 0; k < kSlotCount; ++k) {
      if (statistics.txNumber[static_cast<std::size_t>(k)].size() != 4) continue;
      std::string count = std::to_string(
          statistics.gapCount[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)]);
      if (count.size() < 8) count.append(8 - count.size(), ' ');
      out += count;
    }
    out += "\r\n";
  }
  return out;
}

namespace {

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

const LogFileCalls kSystemLogFileCalls = {platform::WriteSome, platform::SyncData, platform::ReadAt,
                                          platform::CloseFile, platform::CreateNewFile};

std::vector<std::filesystem::path> LogFallbackFolders() {
  std::vector<std::filesystem::path> folders;
  const auto variable = [](const char* name) -> std::filesystem::path {
    const char* value = std::getenv(name);
    // Only absolute values count; a relative or empty variable is treated as unset.
    return value != nullptr && value[0] == '/' ? std::filesystem::path(value)
                                               : std::filesystem::path();
  };
  const std::filesystem::path home = variable("HOME");
  std::filesystem::path state = variable("XDG_STATE_HOME");
  if (state.empty() && !home.empty()) state = home / ".local" / "state";
  std::filesystem::path cache = variable("XDG_CACHE_HOME");
  if (cache.empty() && !home.empty()) cache = home / ".cache";
  // The order of preference is the state folder, then the cache folder, then the temporary folder;
  // the temporary folder is always added, as /tmp when the system names none.
  if (!state.empty()) folders.push_back(state / "delvarine");
  if (!cache.empty()) folders.push_back(cache / "delvarine");
  std::error_code ec;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
  folders.push_back(ec ? std::filesystem::path("/tmp") : temporary);
  return folders;
}

LogFile::~LogFile() { Close(); }

LogFile::LogFile(LogFile&& other) noexcept
    : calls(other.calls),
      fd(other.fd),
      path(std::move(other.path)),
      stem(std::move(other.stem)),
      size(other.size),
      lines(other.lines),
      lastError(std::move(other.lastError)) {
  // The moved-from file no longer owns the descriptor, so its destructor does not close it.
  other.fd = -1;
}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
    // The file's own descriptor is closed before it takes over the other's.
    Close();
    calls = other.calls;
    fd = other.fd;
    path = std::move(other.path);
    stem = std::move(other.stem);
    size = other.size;
    lines = other.lines;
    lastError = std::move(other.lastError);
    other.fd = -1;
  }
  return *this;
}

std::optional<LogFile> LogFile::Create(const std::filesystem::path& directory,
                                       const LocalTime& start, std::string& error,
                                       const LogFileCalls& calls) {
  const std::string name = MakeLogName(start);
  // Removes the four characters of .txt, so later attempts are named stem_2.txt up to
  // stem_999.txt.
  const std::string stem = name.substr(0, name.size() - 4);
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string candidate =
        attempt == 1 ? name : stem + "_" + std::to_string(attempt) + ".txt";
    LogFile file;
    file.calls = &calls;
    file.stem = stem;
    file.path = directory / candidate;
    file.fd = calls.create(file.path.string().c_str());
    if (file.fd >= 0) return file;
    // Only a taken name moves the search on to the next name; any other failure ends it at once.
    if (errno != EEXIST) {
      error = "cannot create " + file.path.string() + ": " + Reason(errno);
      return std::nullopt;
    }
  }
  error = "cannot create a log file in " + directory.string() + ": every name is taken";
  return std::nullopt;
}

bool LogFile::Append(std::string_view bytes) {
  if (fd < 0) return false;
  std::string_view left = bytes;
  while (!left.empty()) {
    const std::int64_t n = calls->write(fd, left.data(), left.size());
    // An interrupted write is retried; a write of zero bytes counts as EIO, so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int reason = n < 0 ? errno : EIO;
      lastError = "cannot write " + path.string() + ": " + Reason(reason);
      // No torn line: whatever part of it went in is taken out again.
      if (left.size() != bytes.size()) {
        // Cuts the file back to its size before this call, retrying while interrupted; size and
        // lines grow only after all of bytes went in.
        while (platform::Truncate(fd, static_cast<std::int64_t>(size)) != 0 && errno == EINTR) {
        }
      }
      return false;
    }
    left.remove_prefix(static_cast<std::size_t>(n));
  }
  size += bytes.size();
  lines += std::count(bytes.begin(), bytes.end(), '\n');
  return true;
}

bool LogFile::Sync() {
  if (fd < 0) return false;
  if (calls->fdatasync(fd) == 0) return true;
  lastError = "cannot flush " + path.string() + " to the disk: " + Reason(errno);
  return false;
}

bool LogFile::Close() {
  if (fd < 0) return true;
  const int result = calls->close(fd);
  // The descriptor is dropped before the result is checked, so a failed close is never tried a
  // second time.
  fd = -1;
  // After EINTR the descriptor is closed all the same, and nothing was lost.
  if (result == 0 || errno == EINTR) return true;
  lastError = "cannot close " + path.string() + ": " + Reason(errno);
  return false;
}

void LogFile::Delete() {
  // A name whose file was deleted may hold another file by now: not ours.
  const bool ours = !IsGone();
  Close();
  if (ours && !path.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

bool LogFile::IsGone() const {
  // A closed file is never reported as gone.
  if (fd < 0) return false;
  return platform::IsNoLongerNamed(fd, path);
}

bool LogFile::Recreate(std::string& error, std::int64_t& missingLines,
                       const std::filesystem::path& into) {
  missingLines = 0;
  std::error_code ec;
  // An empty into keeps the current folder, which is created again first if it went away with the
  // file.
  const std::filesystem::path directory = into.empty() ? path.parent_path() : into;
  if (!directory.empty()) std::filesystem::create_directories(directory, ec);
  if (ec) {
    error = "cannot create " + directory.string() + ": " + ec.message();
    return false;
  }
  // Its own name first, then the next free "_N" of the name it began with.
  const std::string base = stem.empty() ? path.stem().string() : stem;
  std::filesystem::path made;
  int madeFd = -1;
  // Names follow Create's scheme: the first attempt reuses the current file name, and later ones
  // are base_2.txt up to base_999.txt.
  for (int attempt = 1; attempt < 1000 && madeFd < 0; ++attempt) {
    made = directory / (attempt == 1 ? path.filename().string()
                                     : base + "_" + std::to_string(attempt) + ".txt");
    madeFd = calls->create(made.string().c_str());
    if (madeFd < 0 && errno != EEXIST) {
      error = "cannot create " + made.string() + ": " + Reason(errno);
      return false;
    }
  }
  if (madeFd < 0) {
    error = "cannot create a log file in " + directory.string() + ": every name is taken";
    return false;
  }
  // The lines written so far are still readable through the old file.
  std::string buffer(1 << 16, '\0');
  std::uint64_t copied = 0;
  std::uint64_t wholeLines = 0;  // bytes up to the last LF copied
  std::int64_t copiedLines = 0;
  std::string readError;
  while (copied < size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - copied));
    // Reads through the old descriptor by offset, in 64 KiB chunks, so the copy needs no name for
    // the old file.
    const std::int64_t n = calls->pread(fd, buffer.data(), want, static_cast<std::int64_t>(copied));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readError = "cannot read back " + path.string() + ": " +
                  (n < 0 ? Reason(errno) : std::string("it ends early"));
      break;
    }
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    const std::size_t lastLf = chunk.rfind('\n');
    // wholeLines marks the byte just after the last LF copied; the bytes after it hold no LF, so
    // copiedLines counts exactly the lines up to it.
    if (lastLf != std::string_view::npos) wholeLines = copied + lastLf + 1;
    copiedLines += std::count(chunk.begin(), chunk.end(), '\n');
    while (!chunk.empty()) {
      const std::int64_t w = calls->write(madeFd, chunk.data(), chunk.size());
      if (w < 0 && errno == EINTR) continue;
      // On a failed write the new file is closed and removed, and the object keeps its old
      // descriptor, path, size and lines.
      if (w <= 0) {
        error = "cannot write " + made.string() + ": " + Reason(w < 0 ? errno : EIO);
        calls->close(madeFd);
        std::error_code ignored;
        std::filesystem::remove(made, ignored);
        return false;
      }
      chunk.remove_prefix(static_cast<std::size_t>(w));
    }
    copied += static_cast<std::uint64_t>(n);
  }
  if (copied < size) {
    // What could not be read back is missing: the copy ends at its last whole
    // line, and the lines after it are counted.
    while (platform::Truncate(madeFd, static_cast<std::int64_t>(wholeLines)) != 0 &&
           errno == EINTR) {
    }
    copied = wholeLines;
    missingLines = lines - copiedLines;
    lastError = readError;
  }
  // From here on the new file is the log: the old descriptor is closed, and size and lines
  // describe the copy.
  calls->close(fd);
  fd = madeFd;
  path = made;
  size = copied;
  lines = copiedLines;
  return true;
}
