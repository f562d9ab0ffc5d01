/*
 * Writes the graph's minute bins as CSV with CRLF rows, for minutes 0 to spanMinutes-1. Each row
 * gives the minute's clock time counted from the first reception's time.
 */
#include "binscsv.h"

#include "logloader.h"

std::string BinsCsv(const GraphData& data) {
  std::string csv = "minute,time,receptions,peak_level\r\n";
  const int start = MinutesOf(data.firstText);
  for (int minute = 0; minute < data.spanMinutes; ++minute) {
    const auto index = static_cast<std::size_t>(minute);
    // Minutes past the 14400 bins are written with 0 receptions and level 0.
    const bool inTable = index < GraphData::kBinCount;
    // Wraps into 0..1439 even for a negative start. A start of 1430 (23:50) plus minute 15 gives
    // 1445 % 1440 = 5, which is 00:05.
    const int ofDay = ((start + minute) % 1440 + 1440) % 1440;
    const int hour = ofDay / 60;
    const int rest = ofDay % 60;
    csv += std::to_string(minute);
    csv += ',';
    csv += static_cast<char>('0' + hour / 10);
    csv += static_cast<char>('0' + hour % 10);
    csv += ':';
    csv += static_cast<char>('0' + rest / 10);
    csv += static_cast<char>('0' + rest % 10);
    csv += ',';
    csv += std::to_string(inTable ? data.receptionCounts[index] : 0);
    csv += ',';
    csv += std::to_string(inTable ? static_cast<int>(data.peakLevels[index]) : 0);
    csv += "\r\n";
  }
  return csv;
}
