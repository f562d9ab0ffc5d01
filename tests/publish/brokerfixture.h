#pragma once

#include <mosquitto.h>
#include <pwd.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

#include "app/program.h"
#include "freeport.h"
#include "jsonfields.h"

// The test's own Mosquitto broker on a free loopback port, its log in `dir`.
class Broker {
 public:
  Broker(const std::filesystem::path& directory, const std::string& settings)
      : dir(directory), port(FreePort()) {
    std::filesystem::create_directories(dir);
    const passwd* user = getpwuid(geteuid());
    std::ofstream(dir / "broker.conf")
        << "listener " << port << " 127.0.0.1\n"
        << "log_dest stderr\nlog_type all\n"
        << "user " << (user != nullptr ? user->pw_name : "root") << "\n"
        << settings;
  }
  // Starts it and waits until it listens.
  bool Start() {
    process = std::make_unique<Process>(
        dir, std::vector<std::string>{"/usr/sbin/mosquitto", "-c", (dir / "broker.conf").string()});
    return WaitForFiles(dir, [&] { return Log().find(" running") != std::string::npos; });
  }
  // Stopped by `signal`, and its end waited for.
  void Stop(int signal) {
    process->Signal(signal);
    process->Wait();
    process.reset();
  }
  std::string Log() const { return ReadFile(dir / "stderr"); }

  std::filesystem::path dir;
  int port;
  std::unique_ptr<Process> process;
};

// A subscriber of its own, at QoS 1; `clientId` with a persistent session.
class Subscriber {
 public:
  struct Message {
    std::string topic;
    std::string payload;
    std::chrono::system_clock::time_point arrived;
  };

  Subscriber(int port, std::string topicPattern, const std::string& clientId = {})
      : pattern(std::move(topicPattern)) {
    mosquitto_lib_init();
    client = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), clientId.empty(), this);
    mosquitto_connect_callback_set(client, [](mosquitto* self, void* data, int code) {
      auto& subscriber = *static_cast<Subscriber*>(data);
      if (code == 0) mosquitto_subscribe(self, nullptr, subscriber.pattern.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(client, [](mosquitto*, void* data, int, int, const int*) {
      auto& subscriber = *static_cast<Subscriber*>(data);
      std::lock_guard lock(subscriber.mutex);
      subscriber.subscribed = true;
      subscriber.changed.notify_all();
    });
    mosquitto_message_callback_set(client, [](mosquitto*, void* data, const mosquitto_message* m) {
      auto& subscriber = *static_cast<Subscriber*>(data);
      std::lock_guard lock(subscriber.mutex);
      subscriber.messages.push_back({m->topic,
                                     std::string(static_cast<const char*>(m->payload),
                                                 static_cast<std::size_t>(m->payloadlen)),
                                     std::chrono::system_clock::now()});
      subscriber.changed.notify_all();
    });
    mosquitto_reconnect_delay_set(client, 1, 1, false);
    connected = mosquitto_connect(client, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
                mosquitto_loop_start(client) == MOSQ_ERR_SUCCESS;
  }
  ~Subscriber() {
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, false);
    mosquitto_destroy(client);
  }
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

  // Waits until `done` holds for the messages so far.
  bool WaitFor(const std::function<bool(const std::vector<Message>&)>& done,
               std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return done(messages); });
  }
  bool WaitSubscribed() {
    std::unique_lock lock(mutex);
    return connected &&
           changed.wait_for(lock, std::chrono::seconds(30), [&] { return subscribed; });
  }
  std::vector<Message> Messages() {
    std::lock_guard lock(mutex);
    return messages;
  }

 private:
  std::string pattern;
  mosquitto* client = nullptr;
  bool connected = false;
  std::mutex mutex;
  std::condition_variable changed;
  bool subscribed = false;
  std::vector<Message> messages;
};

// The messages on topics ending in `leaf`, their payloads read.
inline std::vector<JsonFields> On(const std::vector<Subscriber::Message>& messages,
                                  const std::string& leaf) {
  std::vector<JsonFields> found;
  for (const Subscriber::Message& message : messages) {
    if (!message.topic.ends_with(leaf)) continue;
    if (auto fields = ParseJsonFields(message.payload)) found.push_back(std::move(*fields));
  }
  return found;
}
