#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "brokeraddress.h"

// A connection to an MQTT broker that keeps itself up: it connects in the
// background and again after each loss, until Stop. Messages go at QoS 1.
class BrokerLink {
 public:
  struct Options {
    BrokerAddress address;
    std::string password;  // empty: none
    std::string caFile;    // empty: the system's CA store (TLS only)
    std::string clientId;
    std::string willTopic;  // empty: no Last Will
    std::string willPayload;
  };
  // Called on the link's own thread.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void LinkUp() = 0;
    // A connection ended, or an attempt failed; `reason` is for people.
    // `refused`: the broker turned the user name or password down.
    virtual void LinkDown(const std::string& reason, bool refused) = 0;
    // The broker took message `id` (its PUBACK).
    virtual void Delivered(int id) = 0;
    virtual void Arrived(const std::string& topic, const std::string& payload) {
      (void)topic;
      (void)payload;
    }
  };

  virtual ~BrokerLink() = default;
  // Starts connecting; false with `problem` set when it cannot start at all
  // (a CA file that cannot be used, a build without MQTT).
  virtual bool Start(const Options& options, Listener& listener, std::string& problem) = 0;
  // Sends a message on the present connection: its id, or -1 when there is
  // none. A lost connection loses what it had not delivered: the caller
  // sends it again.
  virtual int Publish(const std::string& topic, const std::string& payload, bool retain) = 0;
  // A subscription made on every connection from now on.
  virtual void Subscribe(const std::string& pattern) = 0;
  // Ends the connection and the link's thread, waiting at most `timeout`.
  // With `goodbye` a DISCONNECT goes first, so that the broker drops the
  // Last Will; without, the broker sends it.
  virtual void Stop(std::chrono::milliseconds timeout, bool goodbye = true) = 0;
};

// The build's MQTT client.
std::unique_ptr<BrokerLink> MakeBrokerLink();
// False when this build cannot publish (the Windows build has no MQTT
// library), with `why` set to what to tell the user.
bool BrokerLinkAvailable(std::string& why);
