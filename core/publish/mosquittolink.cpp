/*
 * Connects to an MQTT broker through libmosquitto on a thread of its own and reports to a
 * BrokerLink::Listener. Run makes a fresh client for each attempt and drives it with
 * mosquitto_loop. After a failure it waits half a second, doubling the wait up to ten seconds, and
 * goes back to half a second after any connection that came up. The owner's Publish and Subscribe
 * reach the present client through LinkState under its mutex, while the callbacks tell the
 * listener through Tell, which Stop shuts off. Start must come before the rest, and Stop waits a
 * while for the thread, then joins it or leaves it behind.
 */
#include <mosquitto.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "brokerlink.h"

namespace {

// What the link's thread and its owner share; the thread keeps it alive, so
// that a thread stuck in a name lookup can be left behind at Stop.
struct LinkState {
  std::mutex mutex;
  std::condition_variable woken;
  bool stopping = false;
  bool goodbye = true;  // a DISCONNECT before the end
  bool done = false;
  mosquitto* client = nullptr;  // the present attempt's, under `mutex`
  bool up = false;
  // Patterns to subscribe on each connection, kept so that a reconnect subscribes again.
  std::vector<std::string> subscriptions;
  // The present attempt's refusal or error, as the callbacks saw it.
  std::string reason;
  bool refused = false;
  // The listener is told under `calls`, and never after Stop.
  std::mutex calls;
  bool listenerGone = false;
};

// A failure of libmosquitto for people: a TLS failure with OpenSSL's words.
std::string Reason(int result, const std::string& lastLog) {
  // lastLog holds the client's last error-level log line, filled in by the log callback.
  if (result == MOSQ_ERR_TLS) {
    return "the TLS handshake failed" + (lastLog.empty() ? std::string() : ": " + lastLog);
  }
  if (result == MOSQ_ERR_ERRNO) return std::strerror(errno);
  return mosquitto_strerror(result);
}

template <typename Call>
void Tell(LinkState& shared, Call call) {
  std::lock_guard lock(shared.calls);
  if (!shared.listenerGone) call();
}

class MosquittoLink final : public BrokerLink {
 public:
  // Destroying says goodbye with a DISCONNECT, so the broker does not publish the Last Will.
  ~MosquittoLink() override { Stop(std::chrono::milliseconds(2000), true); }

  bool Start(const Options& linkOptions, Listener& linkListener, std::string& problem) override {
    static std::once_flag initialised;
    // The library is set up once per process, however many links start.
    std::call_once(initialised, [] { mosquitto_lib_init(); });
    // The CA file is checked before the thread starts, so an unreadable path fails Start at once
    // rather than failing every connection attempt.
    if (!linkOptions.caFile.empty()) {
      std::FILE* file = std::fopen(linkOptions.caFile.c_str(), "rb");
      if (file == nullptr) {
        problem = "cannot read the CA file " + linkOptions.caFile + ": " + std::strerror(errno);
        return false;
      }
      std::fclose(file);
    }
    options = linkOptions;
    listener = &linkListener;
    state = std::make_shared<LinkState>();
    // Patterns subscribed before Start carry over to the new state.
    state->subscriptions = subscriptions;
    // The thread holds its own copies of the state pointer, the options and the listener pointer,
    // and Run works on those, so they outlive Stop even when the thread is left behind.
    thread = std::thread([state = state, options = options, listener = listener] {
      Run(*state, options, *listener);
    });
    return true;
  }

  int Publish(const std::string& topic, const std::string& payload, bool retain) override {
    if (!state) return -1;
    std::lock_guard lock(state->mutex);
    if (state->client == nullptr || !state->up) return -1;
    int id = 0;
    // QoS 1: the returned message id comes back through Delivered when the broker acknowledges it;
    // -1 means nothing was sent because no connection is up.
    const int result =
        mosquitto_publish(state->client, &id, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, retain);
    return result == MOSQ_ERR_SUCCESS ? id : -1;
  }

  void Subscribe(const std::string& pattern) override {
    // Kept in the owner's list for a later Start and in the shared list for reconnects; sent now
    // only while a connection is up.
    subscriptions.push_back(pattern);
    if (!state) return;
    std::lock_guard lock(state->mutex);
    state->subscriptions.push_back(pattern);
    if (state->client != nullptr && state->up) {
      mosquitto_subscribe(state->client, nullptr, pattern.c_str(), 1);
    }
  }

  void Stop(std::chrono::milliseconds timeout, bool goodbye) override {
    if (!state) return;
    std::unique_lock lock(state->mutex);
    state->stopping = true;
    state->goodbye = goodbye;
    state->woken.notify_all();
    // The wait ends early once Run sets done; the notify also cuts short Run's wait between
    // attempts.
    const bool ended = state->woken.wait_for(lock, timeout, [&] { return state->done; });
    lock.unlock();
    {
      // From here on no callback reaches the listener, even from a detached thread that is still
      // running.
      std::lock_guard calls(state->calls);
      state->listenerGone = true;
    }
    if (ended) {
      thread.join();
    } else {
      thread.detach();  // it ends on its own and frees what it holds
    }
    state.reset();
  }

 private:
  static void Run(LinkState& shared, const Options& options, Listener& listener);

  Options options;
  std::vector<std::string> subscriptions;
  Listener* listener = nullptr;
  std::shared_ptr<LinkState> state;
  std::thread thread;
};

void MosquittoLink::Run(LinkState& shared, const Options& options, Listener& listener) {
  constexpr auto kFirstDelay = std::chrono::milliseconds(500);
  constexpr auto kLongestDelay = std::chrono::milliseconds(10000);
  auto delay = kFirstDelay;
  std::string lastLog;
  struct Context {
    LinkState* shared;
    Listener* listener;
    std::string* lastLog;
  } context{&shared, &listener, &lastLog};

  for (;;) {
    {
      std::lock_guard lock(shared.mutex);
      if (shared.stopping) break;
      shared.reason.clear();
      shared.refused = false;
    }
    lastLog.clear();
    // Clean session. The context on Run's stack is the callbacks' user data and lives as long as
    // every client Run makes.
    mosquitto* client = mosquitto_new(options.clientId.c_str(), true, &context);
    if (client == nullptr) {
      Tell(shared, [&] { listener.LinkDown("cannot make an MQTT client: out of memory", false); });
      break;
    }
    // Other threads call mosquitto_publish and mosquitto_subscribe on this client.
    mosquitto_threaded_set(client, true);
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    const BrokerAddress& address = options.address;
    if (!address.user.empty() || !options.password.empty()) {
      mosquitto_username_pw_set(client, address.user.empty() ? nullptr : address.user.c_str(),
                                options.password.empty() ? nullptr : options.password.c_str());
    }
    if (!options.willTopic.empty()) {
      mosquitto_will_set(client, options.willTopic.c_str(),
                         static_cast<int>(options.willPayload.size()), options.willPayload.data(),
                         1, true);
    }
    std::string setupProblem;
    if (address.tls) {
      int result = MOSQ_ERR_SUCCESS;
      // Without a CA file, the system's certificates verify the broker.
      if (options.caFile.empty()) {
        result = mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
      } else {
        result =
            mosquitto_tls_set(client, options.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
      }
      if (result != MOSQ_ERR_SUCCESS) {
        setupProblem = std::string("TLS cannot be set up: ") + mosquitto_strerror(result);
      }
    }
    mosquitto_connect_callback_set(client, [](mosquitto* self, void* data, int code) {
      auto& called = *static_cast<Context*>(data);
      if (code == 0) {
        // Patterns are copied out under the lock and subscribed after it is released.
        std::vector<std::string> patterns;
        {
          std::lock_guard lock(called.shared->mutex);
          called.shared->up = true;
          patterns = called.shared->subscriptions;
        }
        for (const std::string& pattern : patterns) {
          mosquitto_subscribe(self, nullptr, pattern.c_str(), 1);
        }
        Tell(*called.shared, [&] { called.listener->LinkUp(); });
        return;
      }
      std::lock_guard lock(called.shared->mutex);
      called.shared->reason =
          std::string("the broker refused the connection: ") + mosquitto_connack_string(code);
      // In MQTT 3.1.1, CONNACK codes 4 and 5 mean a bad user name or password and not authorised;
      // the listener hears these as refusals.
      called.shared->refused = code == 4 || code == 5;
    });
    mosquitto_publish_callback_set(client, [](mosquitto*, void* data, int id) {
      auto& called = *static_cast<Context*>(data);
      Tell(*called.shared, [&] { called.listener->Delivered(id); });
    });
    mosquitto_message_callback_set(
        client, [](mosquitto*, void* data, const mosquitto_message* message) {
          auto& called = *static_cast<Context*>(data);
          const auto* bytes = static_cast<const char*>(message->payload);
          // A zero-length message may have no payload pointer.
          const std::string payload(
              bytes, bytes == nullptr ? 0 : static_cast<std::size_t>(message->payloadlen));
          Tell(*called.shared, [&] { called.listener->Arrived(message->topic, payload); });
        });
    // Only error-level lines are kept, to give the words for a failed TLS handshake.
    mosquitto_log_callback_set(client, [](mosquitto*, void* data, int level, const char* text) {
      if ((level & MOSQ_LOG_ERR) != 0 && text != nullptr)
        *static_cast<Context*>(data)->lastLog = text;
    });

    bool wasUp = false;
    // A TLS setup failure skips the connection attempt and goes straight to LinkDown and the wait.
    std::string reason = setupProblem;
    if (reason.empty()) {
      // Keepalive of 30 seconds; the connection itself proceeds inside mosquitto_loop.
      const int connected = mosquitto_connect_async(client, address.host.c_str(), address.port, 30);
      if (connected != MOSQ_ERR_SUCCESS) {
        reason = "cannot reach " + address.host + ":" + std::to_string(address.port) + ": " +
                 Reason(connected, lastLog);
      } else {
        {
          std::lock_guard lock(shared.mutex);
          // Shared only once the connection is under way, so Publish and Subscribe use the client
          // just while the loop drives it.
          shared.client = client;
        }
        bool disconnecting = false;
        int goodbyeLoops = 0;
        // At most a second for the DISCONNECT to go.
        constexpr int kGoodbyeLoops = 10;
        for (;;) {
          // Each turn waits up to 100 ms, so ten turns after the DISCONNECT give about a second.
          int result = mosquitto_loop(client, 100, 1);
          {
            std::lock_guard lock(shared.mutex);
            // Remembered across the loop so that a connection that came up resets the delay, even
            // though `up` is cleared at the end.
            wasUp = wasUp || shared.up;
            if (shared.stopping && result == MOSQ_ERR_SUCCESS && !shared.goodbye) {
              // Gone without a word: the broker sends the Last Will.
              shared.up = false;
              result = MOSQ_ERR_NO_CONN;
            } else if (shared.stopping && result == MOSQ_ERR_SUCCESS && !disconnecting) {
              // A DISCONNECT, so that the broker drops the Last Will; the
              // loop sends it and sees the connection close.
              disconnecting = true;
              shared.up = false;
              if (mosquitto_disconnect(client) != MOSQ_ERR_SUCCESS) result = MOSQ_ERR_NO_CONN;
            }
          }
          if (result == MOSQ_ERR_SUCCESS && disconnecting && ++goodbyeLoops > kGoodbyeLoops) {
            result = MOSQ_ERR_NO_CONN;
          }
          if (result == MOSQ_ERR_SUCCESS) continue;
          std::lock_guard lock(shared.mutex);
          shared.up = false;
          shared.client = nullptr;
          // A refusal seen by the connect callback explains the closed connection better than the
          // loop's result does.
          if (!shared.reason.empty()) {
            reason = shared.reason;
          } else {
            reason = Reason(result, lastLog);
          }
          break;
        }
      }
    }
    bool refused = false;
    bool stopping = false;
    {
      std::lock_guard lock(shared.mutex);
      refused = shared.refused;
      stopping = shared.stopping;
      // Cleared before mosquitto_destroy so that Publish and Subscribe, under the mutex, never
      // reach a destroyed client.
      shared.client = nullptr;
    }
    mosquitto_destroy(client);
    // A stop ends the thread without telling the listener the link is down.
    if (stopping) break;
    if (wasUp) delay = kFirstDelay;
    Tell(shared, [&] { listener.LinkDown(reason, refused); });
    std::unique_lock lock(shared.mutex);
    shared.woken.wait_for(lock, delay, [&] { return shared.stopping; });
    // The waits go 500, 1,000, 2,000, 4,000 and 8,000 ms, then 10,000 ms for every later failure.
    delay = std::min(delay * 2, kLongestDelay);
  }
  std::lock_guard lock(shared.mutex);
  // done lets Stop join the thread instead of detaching it.
  shared.done = true;
  shared.woken.notify_all();
}

}  // namespace

std::unique_ptr<BrokerLink> MakeBrokerLink() { return std::make_unique<MosquittoLink>(); }

// This build always has a client, so `why` is left empty.
bool BrokerLinkAvailable(std::string& why) {
  why.clear();
  return true;
}
