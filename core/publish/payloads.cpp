/*
 * Builds the JSON text of the published payloads by hand. JsonString turns bytes into a quoted
 * JSON string and passes valid UTF-8 through, with Utf8Length checking each multibyte sequence.
 * Field joins a name to a value that must already be JSON text, and the payload builders chain
 * Field calls with commas. IsoTime writes local times together with their UTC offset.
 */
#include "payloads.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, 0 if none.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  // Lead bytes 0xc0 and 0xc1 only start overlong two-byte forms, and those past 0xf4 only code
  // points beyond U+10FFFF, so they fall to 0 along with continuation bytes.
  if (first >= 0xc2 && first <= 0xdf) {
    length = 2;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
  } else {
    return 0;
  }
  // A sequence cut short by the end of `text` counts as invalid.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if (first == 0xe0 && byte(1) < 0xa0) return 0;
  // For example, 0xed 0xa0 0x80 would encode a UTF-16 surrogate, so it is rejected.
  if (first == 0xed && byte(1) >= 0xa0) return 0;
  if (first == 0xf0 && byte(1) < 0x90) return 0;
  if (first == 0xf4 && byte(1) >= 0x90) return 0;
  return length;
}

std::string Character(char c) {
  // A NUL level is published as JSON null rather than as a string.
  if (c == '\0') return "null";
  return JsonString(std::string_view(&c, 1));
}

// The name goes in unescaped, so only plain names may be given.
std::string Field(std::string_view name, const std::string& value) {
  std::string field;
  field.reserve(name.size() + value.size() + 3);
  field += '"';
  field += name;
  field += "\":";
  field += value;
  return field;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // ASCII bytes pass here; a control byte counts as valid UTF-8 even though JsonString escapes
    // it.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8Length(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // Only a valid sequence passes through whole; an invalid lead byte falls through to the
      // escape below, one byte at a time.
      if (const std::size_t length = Utf8Length(text.substr(i)); length != 0) {
        out.append(text.substr(i, length));
        i += length;
        continue;
      }
    }
    if (text[i] == '"' || text[i] == '\\') {
      out += '\\';
      out += text[i];
    } else if (byte < 0x20 || byte == 0x7f || byte >= 0x80) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += text[i];
    }
    ++i;
  }
  return out + "\"";
}

std::string IsoTime(const LocalTime& time, int utcOffsetMinutes) {
  char text[64];
  // The sign is written separately so that hours and minutes print from the magnitude, e.g. -210
  // gives "-03:30".
  const int offset = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", time.year,
                time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                utcOffsetMinutes < 0 ? '-' : '+', offset / 60 % 100, offset % 60);
  return text;
}

std::string ReceptionPayload(const PublishedLine& line, std::string_view station,
                             std::string_view run) {
  const DecodedLine& decoded = line.decoded;
  std::string slots = "[";
  // Bit k stands for slot k + 1, e.g. bits 0 and 2 give [1,3].
  for (int k = 0; k < 32; ++k) {
    if ((line.countedSlots & (1u << k)) == 0) continue;
    if (slots.size() > 1) slots += ',';
    slots += std::to_string(k + 1);
  }
  slots += ']';
  const bool isLong = decoded.form == DecodedLine::Form::kLong;
  std::string json = "{";
  json += Field("station", JsonString(station)) + ",";
  json += Field("run", JsonString(run)) + ",";
  json += Field("seq", std::to_string(line.sequence)) + ",";
  json += Field("time", JsonString(IsoTime(line.time, line.utcOffsetMinutes))) + ",";
  json += Field("elapsed_ms", line.elapsedMs ? std::to_string(*line.elapsedMs) : "null") + ",";
  json += Field("reception", decoded.reception ? "true" : "false") + ",";
  // The number spans four characters; the identifier spans five and is given only for a long line.
  json +=
      Field("number", decoded.reception ? JsonString({decoded.number.data(), 4}) : "null") + ",";
  json += Field("identifier",
                decoded.reception && isLong ? JsonString({decoded.identifier.data(), 5}) : "null") +
          ",";
  json += Field("level", decoded.reception ? Character(decoded.level) : "null") + ",";
  json += Field("line", JsonString(line.line)) + ",";
  json += Field("slots", slots) + ",";
  json += Field("late", line.late ? "true" : "false");
  return json + "}";
}

std::string TransmitterPayload(const TransmitterState& state, std::string_view station) {
  std::string json = "{";
  json += Field("station", JsonString(station)) + ",";
  json += Field("number", JsonString(state.number)) + ",";
  json += Field("last_heard", state.lastHeard
                                  ? JsonString(IsoTime(*state.lastHeard, state.lastHeardOffset))
                                  : "null") +
          ",";
  json += Field("receptions", std::to_string(state.receptions)) + ",";
  json += Field("level", Character(state.level)) + ",";
  json += Field("silent", state.silent ? "true" : "false") + ",";
  json += Field("silent_since",
                state.silent ? JsonString(IsoTime(state.silentSince, state.silentSinceOffset))
                             : "null") +
          ",";
  json += Field("silence_limit_s",
                state.silenceLimitMs > 0 ? std::to_string(state.silenceLimitMs / 1000) : "null") +
          ",";
  json += Field("slot", state.slot >= 0 ? std::to_string(state.slot + 1) : "null");
  return json + "}";
}

std::string StatusPayload(const StationStatus& status, std::string_view station) {
  // Indexed by the State enum's order, so the two must stay in step.
  static constexpr const char* kStates[] = {"reading", "no line", "stopped"};
  std::string json = "{";
  json += Field("station", JsonString(station)) + ",";
  json += Field("state", JsonString(kStates[static_cast<int>(status.state)])) + ",";
  json += Field("device", JsonString(status.device)) + ",";
  json += Field("since", JsonString(IsoTime(status.since, status.sinceOffset))) + ",";
  json += Field("run", JsonString(status.run));
  return json + "}";
}

std::string OfflinePayload(std::string_view station) {
  std::string json = "{";
  json += Field("station", JsonString(station));
  json += ",";
  // Already a JSON string literal, so it goes in as a value.
  json += Field("state", "\"offline\"");
  return json + "}";
}
