/*
 * Gives builds without an MQTT client a BrokerLink whose Start fails with kMissing's words, whose
 * Publish sends nothing and returns -1, and whose other calls do nothing.
 */
#include "brokerlink.h"

namespace {

constexpr const char* kMissing =
    "this build has no MQTT client: publishing to a broker is available in the Linux build";

class NoBrokerLink final : public BrokerLink {
 public:
  bool Start(const Options&, Listener&, std::string& problem) override {
    problem = kMissing;
    return false;
  }
  int Publish(const std::string&, const std::string&, bool) override { return -1; }
  void Subscribe(const std::string&) override {}
  void Stop(std::chrono::milliseconds, bool) override {}
};

}  // namespace

std::unique_ptr<BrokerLink> MakeBrokerLink() { return std::make_unique<NoBrokerLink>(); }

bool BrokerLinkAvailable(std::string& why) {
  why = kMissing;
  return false;
}
