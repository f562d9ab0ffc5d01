#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where receptions are published: mqtt://[USER@]HOST[:PORT]/PREFIX, or
// mqtts:// for TLS. The password never belongs in it.
struct BrokerAddress {
  bool tls = false;
  std::string host;  // a name, an IPv4 address or an IPv6 one without brackets
  int port = 0;      // 1883 or 8883 when the address gives none
  std::string user;  // empty: none
  std::string prefix;

  // The address as users wrote it, without a password: for messages.
  std::string Text() const;
};

// Reads an address; nothing, with `problem` set to what is wrong and how it
// is written, for anything else.
std::optional<BrokerAddress> ParseBrokerAddress(std::string_view text, std::string& problem);

// A station's name as a topic level: not empty, no '/', '+', '#' or control
// characters; false with `problem` set otherwise.
bool CheckStationName(std::string_view name, std::string& problem);

// A name as one topic level: the bytes other than letters, digits, '-', '_'
// and '.' become %XX, so that whatever a line holds makes a valid level.
std::string TopicLevel(std::string_view name);
