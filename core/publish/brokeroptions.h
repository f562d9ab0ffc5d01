#pragma once

#include <optional>
#include <string>

#include "brokerlink.h"
#include "publisher.h"

// The broker options both front ends take: the address, where the
// credentials and the CA come from, and the station's name.
struct BrokerOptions {
  std::string address;          // mqtt://HOST[:PORT]/PREFIX; empty: none given
  std::string credentialsFile;  // --publish-credentials
  std::string caFile;           // --publish-ca
  std::string station;          // --station; empty: the host name
};

// The link's options from `options`: the address read, the credentials
// from their file or DELVARINE_MQTT_PASSWORD. Nothing, with `problem` set,
// when any of it is wrong.
std::optional<BrokerLink::Options> LinkOptionsOf(const BrokerOptions& options,
                                                 std::string& problem);
// The station's name: --station, else the host name.
std::optional<std::string> StationOf(const BrokerOptions& options, std::string& problem);

// What a publisher needs: the link's options, the station, the device read
// and the followed transmitters.
PublishSettings PublishSettingsOf(const BrokerLink::Options& link, std::string station,
                                  std::string device, const TransmitterStates::Followed& followed);
