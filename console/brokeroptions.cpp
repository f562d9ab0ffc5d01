/*
 * Turns the console's broker options into what the link to the broker needs, and phrases its news
 * for the console. LinkOptionsOf checks that a link can be made at all, parses the address and
 * then adds the CA file and a password. StationOf settles the station name the link publishes
 * under. DescribePublishing turns each piece of publishing news into one line of text. Each
 * failing call leaves its reason in `problem` and returns nothing.
 */
#include "brokeroptions.h"

#include <cstdlib>

#include "credentials.h"
#include "pathtext.h"
#include "processinfo.h"

std::optional<BrokerLink::Options> LinkOptionsOf(const BrokerOptions& options,
                                                 std::string& problem) {
  std::string why;
  if (!BrokerLinkAvailable(why)) {
    problem = why;
    return std::nullopt;
  }
  const std::optional<BrokerAddress> address = ParseBrokerAddress(options.address, problem);
  if (!address) return std::nullopt;
  BrokerLink::Options link;
  link.address = *address;
  link.caFile = options.caFile;
  // This check comes after the address is parsed, because a CA only checks a TLS connection.
  if (!options.caFile.empty() && !address->tls) {
    problem = "--publish-ca needs an mqtts:// address: the CA checks a TLS connection";
    return std::nullopt;
  }
  if (!options.credentialsFile.empty()) {
    Credentials credentials;
    if (!LoadCredentials(platform::PathFromText(options.credentialsFile), credentials, problem)) {
      return std::nullopt;
    }
    // A file with no user keeps whatever user the address names. A file user that differs from the
    // address's user is refused rather than picked silently.
    if (!credentials.user.empty()) {
      if (!address->user.empty() && address->user != credentials.user) {
        problem = "the broker address names the user " + address->user +
                  " and the credentials file another: give the user in one place";
        return std::nullopt;
      }
      link.address.user = credentials.user;
    }
    // The file's password is taken even when it is empty, so with a credentials file the
    // environment variable is never read.
    link.password = credentials.password;
  } else if (const char* password = std::getenv("DELVARINE_MQTT_PASSWORD"); password != nullptr) {
    link.password = password;
  }
  return link;
}

std::optional<std::string> StationOf(const BrokerOptions& options, std::string& problem) {
  // Without --station the host name is used. Either name must still pass CheckStationName.
  std::string station = options.station.empty() ? platform::HostName() : options.station;
  if (station.empty()) {
    problem = "this computer's name cannot be read: give the station a name with --station NAME";
    return std::nullopt;
  }
  if (!CheckStationName(station, problem)) return std::nullopt;
  return station;
}

std::string DescribePublishing(const PublishingNews& news, const std::string& broker) {
  const std::string lines = std::to_string(news.lines);
  switch (news.kind) {
    case PublishingNews::Kind::kConnected:
      return "publishing to " + broker;
    case PublishingNews::Kind::kReconnected:
      return "the broker " + broker + " is back; " + lines +
             " lines held back are being published, marked late";
    case PublishingNews::Kind::kDown:
      return "the broker " + broker + " cannot be reached (" + news.reason +
             "); reading goes on, the log keeps every line and they are published when it is back";
    case PublishingNews::Kind::kRefused:
      return "the broker " + broker + " refused the user name or password (" + news.reason +
             "); reading goes on; check the credentials file or DELVARINE_MQTT_PASSWORD";
    case PublishingNews::Kind::kCaughtUp:
      return "every line held back is published (" + lines + " late)";
    case PublishingNews::Kind::kSpoolFailed:
      return "lines held back cannot be read from the log (" + news.reason +
             "); they are published once it can be read";
    case PublishingNews::Kind::kFinished:
      if (news.lines == 0) return "every line of the run is published";
      return lines + " lines of the run were not published to " + broker +
             " (it could not be reached in time); the log has them";
  }
  // Reached only for a kind value outside the enumerators.
  return {};
}
