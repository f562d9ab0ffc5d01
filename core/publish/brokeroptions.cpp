/*
 * Turns the broker options from the command line into the link's options, the station name and the
 * publisher's settings. LinkOptionsOf checks, in order: that this build can publish, the address,
 * that a CA file comes only with TLS, and then the credentials. It stops at the first problem.
 * PublishSettingsOf only copies these results into one struct.
 */
#include "brokeroptions.h"

#include <cstdlib>

#include "credentials.h"
#include "pathtext.h"
#include "processinfo.h"

std::optional<BrokerLink::Options> LinkOptionsOf(const BrokerOptions& options,
                                                 std::string& problem) {
  std::string why;
  // Checked first, so a build without MQTT reports that rather than some problem with the address.
  if (!BrokerLinkAvailable(why)) {
    problem = why;
    return std::nullopt;
  }
  const std::optional<BrokerAddress> address = ParseBrokerAddress(options.address, problem);
  if (!address) return std::nullopt;
  BrokerLink::Options link;
  link.address = *address;
  link.caFile = options.caFile;
  if (!options.caFile.empty() && !address->tls) {
    problem = "--publish-ca needs an mqtts:// address: the CA checks a TLS connection";
    return std::nullopt;
  }
  // A credentials file takes precedence: the environment password is read only when no file is
  // given.
  if (!options.credentialsFile.empty()) {
    Credentials credentials;
    if (!LoadCredentials(platform::PathFromText(options.credentialsFile), credentials, problem)) {
      return std::nullopt;
    }
    // A user in the file replaces the address's user only when the two agree or the address has
    // none. Otherwise the address's user stays. The file's password is taken even when it is
    // empty.
    if (!credentials.user.empty()) {
      if (!address->user.empty() && address->user != credentials.user) {
        problem = "the broker address names the user " + address->user +
                  " and the credentials file another: give the user in one place";
        return std::nullopt;
      }
      link.address.user = credentials.user;
    }
    link.password = credentials.password;
  } else if (const char* password = std::getenv("DELVARINE_MQTT_PASSWORD"); password != nullptr) {
    link.password = password;
  }
  return link;
}

std::optional<std::string> StationOf(const BrokerOptions& options, std::string& problem) {
  // With no --station given, the host name is used; when that cannot be read either, loading
  // fails.
  std::string station = options.station.empty() ? platform::HostName() : options.station;
  if (station.empty()) {
    problem = "this computer's name cannot be read: give the station a name with --station NAME";
    return std::nullopt;
  }
  if (!CheckStationName(station, problem)) return std::nullopt;
  return station;
}

PublishSettings PublishSettingsOf(const BrokerLink::Options& link, std::string station,
                                  std::string device, const TransmitterStates::Followed& followed) {
  PublishSettings settings;
  settings.address = link.address;
  settings.password = link.password;
  settings.caFile = link.caFile;
  settings.station = std::move(station);
  settings.device = std::move(device);
  settings.followed = followed;
  return settings;
}
