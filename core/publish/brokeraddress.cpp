/*
 * Reads and writes broker addresses and checks names that become MQTT topic levels.
 * ParseBrokerAddress works from left to right: first the scheme, then the first '/' splits the
 * authority from the prefix, the last '@' splits off the user, and what remains is a bracketed or
 * plain host with an optional port. Almost every refusal goes through one helper that quotes the
 * whole input followed by the usage line. Text() writes the parts back in the same layout, always
 * with an explicit port.
 */
#include "brokeraddress.h"

#include <charconv>

#include "payloads.h"

namespace {

constexpr std::string_view kUsage =
    "write it as mqtt://HOST[:PORT]/PREFIX or mqtts://HOST[:PORT]/PREFIX";

// '+' and '#' are MQTT wildcards and may not appear in a topic; the text must also be valid UTF-8.
bool IsTopicSafe(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '+' || c == '#' || byte < 0x20 || byte == 0x7f) return false;
  }
  return IsUtf8(text);
}

}  // namespace

std::string BrokerAddress::Text() const {
  std::string text = tls ? "mqtts://" : "mqtt://";
  if (!user.empty()) text += user + "@";
  text += host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return text + ":" + std::to_string(port) + "/" + prefix;
}

std::optional<BrokerAddress> ParseBrokerAddress(std::string_view text, std::string& problem) {
  BrokerAddress address;
  // Returns std::nullopt_t, which converts to an empty optional at each return that uses it.
  const auto fail = [&](const std::string& what) {
    problem =
        "the broker address \"" + std::string(text) + "\" " + what + "; " + std::string(kUsage);
    return std::nullopt;
  };
  std::string_view rest = text;
  if (rest.starts_with("mqtt://")) {
    rest.remove_prefix(7);
  } else if (rest.starts_with("mqtts://")) {
    rest.remove_prefix(8);
    address.tls = true;
  } else {
    return fail("starts with neither mqtt:// nor mqtts://");
  }
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return fail("has no topic prefix");
  std::string_view authority = rest.substr(0, slash);
  std::string_view prefix = rest.substr(slash + 1);
  while (prefix.ends_with('/')) prefix.remove_suffix(1);
  if (prefix.empty()) return fail("has no topic prefix");
  if (!IsTopicSafe(prefix)) return fail("has '+', '#' or a control character in its prefix");
  address.prefix = prefix;

  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    // A ':' in the user part means user:password. This case gets its own message, not fail, so the
    // input holding the secret is not echoed back.
    if (user.find(':') != std::string_view::npos) {
      problem =
          "the broker address holds a password, which anyone could read in the process list; "
          "put it in a file given by --publish-credentials or in DELVARINE_MQTT_PASSWORD";
      return std::nullopt;
    }
    if (user.empty() || !IsTopicSafe(user)) return fail("has an empty or unusable user name");
    address.user = user;
    authority.remove_prefix(at + 1);
  }
  std::string_view port;
  // Brackets hold an IPv6 host, whose own colons would otherwise be taken for the port separator.
  // Without brackets, the first ':' starts the port.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail("has an unclosed '['");
    address.host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return fail("has something after ']' that is no port");
      port = after.substr(1);
      if (port.empty()) return fail("has an empty port");
    }
  } else {
    const std::size_t colon = authority.find(':');
    address.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return fail("has an empty port");
    }
  }
  if (address.host.empty()) return fail("has no host");
  for (const char c : address.host) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '/' || c == '@' || c == '[' || c == ']') {
      return fail("has an unusable host name");
    }
  }
  address.port = address.tls ? 8883 : 1883;
  if (!port.empty()) {
    int value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The number must use up the whole port text and lie in range, so "18a3" and "65536" are both
    // refused.
    if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
      return fail("has a port that is no number from 1 to 65535");
    }
    address.port = value;
  }
  return address;
}

bool CheckStationName(std::string_view name, std::string& problem) {
  if (name.empty() || name.find('/') != std::string_view::npos || !IsTopicSafe(name)) {
    problem =
        "the station name \"" + std::string(name) +
        "\" cannot be a topic level: give a name without '/', '+', '#' and control characters";
    return false;
  }
  return true;
}

// Each byte outside [A-Za-z0-9-_.] becomes %XX in upper-case hex, e.g. "a b/c" becomes
// "a%20b%2Fc". An empty name becomes "%00", so a level is never empty.
std::string TopicLevel(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string level;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '-' || c == '_' || c == '.';
    if (plain) {
      level += c;
    } else {
      level += '%';
      level += kHex[byte >> 4];
      level += kHex[byte & 15];
    }
  }
  return level.empty() ? "%00" : level;
}
