#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "brokerfixture.h"
#include "logspool.h"
#include "serial/ptypair.h"

namespace {

using namespace std::chrono_literals;

std::size_t CountLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The record lines of a finished log.
std::size_t LoggedLines(const std::filesystem::path& logDir) {
  std::size_t lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(logDir)) {
    const std::string text = ReadFile(entry.path());
    for (std::size_t at = 0; at < text.size();) {
      const int length = RecordLineLength(std::string_view(text).substr(at));
      if (length > 0) {
        ++lines;
        at += static_cast<std::size_t>(length);
      } else {
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
      }
    }
  }
  return lines;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class PublishingTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(logDir); }

  std::vector<std::string> ReadArguments(const std::string& device, const std::string& address,
                                         std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"read",      device,  "--log-dir", logDir.string(),
                                          "--publish", address, "--station", "st"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }
  std::string Address(const Broker& broker, const std::string& scheme = "mqtt") const {
    return scheme + "://127.0.0.1:" + std::to_string(broker.port) + "/t";
  }

  TempDir dir;
  std::filesystem::path logDir = dir / "logs";
};

TEST_F(PublishingTest, EveryLineOnceInOrderWithTheStatesTheStatusAndTheLastWill) {
  Broker broker(dir / "broker", "allow_anonymous true\n");
  ASSERT_TRUE(broker.Start()) << broker.Log();
  Subscriber subscriber(broker.port, "t/#");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  PtyPair pty;
  std::filesystem::create_directories(dir / "read");
  Program reader(dir / "read", ReadArguments(pty.slavePath, Address(broker),
                                             {"--tx", "1234", "--tx", "9999", "--silence", "1s"}));
  const auto statusIs = [](const std::string& state) {
    return [state](const std::vector<Subscriber::Message>& messages) {
      const auto statuses = On(messages, "/status");
      return !statuses.empty() && statuses.back().at("state").text == state;
    };
  };
  ASSERT_TRUE(subscriber.WaitFor(statusIs("reading"), 30s)) << reader.Stderr();

  // Short and long receptions, and a line that is none.
  std::vector<std::string> sent;
  for (int i = 0; i < 100; ++i) {
    std::string line = i % 10 == 9  ? "X noise " + std::to_string(i)
                       : i % 2 == 0 ? "P12345E0" + std::to_string(i % 10)
                                    : "P0123456789ABCDE" + std::to_string(i % 10);
    sent.push_back(line);
    ASSERT_TRUE(pty.Send(line + "\r\n"));
  }
  ASSERT_TRUE(subscriber.WaitFor(
      [](const auto& messages) { return On(messages, "/reception").size() >= 100; }, 60s));
  const std::vector<JsonFields> receptions = On(subscriber.Messages(), "t/st/reception");
  ASSERT_EQ(receptions.size(), 100u);
  for (std::size_t i = 0; i < receptions.size(); ++i) {
    const JsonFields& fields = receptions[i];
    SCOPED_TRACE(sent[i]);
    EXPECT_EQ(fields.at("seq").text, std::to_string(i + 1));
    EXPECT_EQ(fields.at("line").text, sent[i]);
    EXPECT_EQ(fields.at("late").text, "false");
    EXPECT_EQ(fields.at("station").text, "st");
    EXPECT_TRUE(fields.at("time").text.size() == 29 && fields.at("time").text[10] == 'T');
    EXPECT_EQ(fields.at("elapsed_ms").kind, JsonField::Kind::kNumber);
    const bool reception = sent[i][0] == 'P';
    EXPECT_EQ(fields.at("reception").text, reception ? "true" : "false");
    if (reception) {
      const bool isLong = sent[i].size() > 12;
      EXPECT_EQ(fields.at("number").text, isLong ? "1234" : "1234");
      EXPECT_EQ(fields.at("identifier").kind,
                isLong ? JsonField::Kind::kString : JsonField::Kind::kNull);
      EXPECT_EQ(fields.at("slots").text, "[1]");
    } else {
      EXPECT_EQ(fields.at("number").kind, JsonField::Kind::kNull);
      EXPECT_EQ(fields.at("slots").text, "[]");
    }
  }

  // The followed transmitter never heard falls silent after its limit; the
  // heard one counts its receptions.
  ASSERT_TRUE(subscriber.WaitFor(
      [](const auto& messages) {
        const auto states = On(messages, "/tx/9999");
        return !states.empty() && states.back().at("silent").text == "true";
      },
      30s));
  const auto heard = On(subscriber.Messages(), "/tx/1234");
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().at("receptions").text, "90");
  EXPECT_EQ(heard.back().at("slot").text, "1");
  EXPECT_EQ(heard.back().at("silence_limit_s").text, "1");

  // Killed: the broker sends the Last Will.
  reader.Signal(SIGKILL);
  reader.Wait();
  EXPECT_TRUE(subscriber.WaitFor(statusIs("offline"), 30s));
  EXPECT_EQ(LoggedLines(logDir), 100u);
}

// The broker stops for 30 s in the middle of a steady flood and comes back:
// every logged line is published once it is back, the held-back ones late.
TEST_F(PublishingTest, ABrokerOutageLosesNoLine) {
  constexpr int kLines = 1000;
  constexpr int kRate = 25;  // lines per second
  // The subscriber's queue holds the whole outage.
  Broker broker(dir / "broker",
                "allow_anonymous true\nmax_queued_messages 0\npersistence true\n"
                "persistence_location " +
                    (dir / "broker").string() + "/\n");
  ASSERT_TRUE(broker.Start()) << broker.Log();
  // A persistent session: what the broker takes while it is away is kept for it.
  Subscriber subscriber(broker.port, "t/st/reception", "outage-watcher");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  std::filesystem::create_directories(dir / "sim");
  Program simulator(dir / "sim", {"simulate", "--pty", "--rate", std::to_string(kRate), "--lines",
                                  std::to_string(kLines), "--tx", "1234"});
  std::string device;
  ASSERT_TRUE(WaitForFiles(dir / "sim", [&] {
    const std::string out = simulator.Stdout();
    const std::size_t at = out.find("/dev/pts/");
    if (at == std::string::npos || out.find('\n', at) == std::string::npos) return false;
    device = out.substr(at, out.find('\n', at) - at);
    return true;
  }));
  std::filesystem::create_directories(dir / "read");
  Program reader(dir / "read", ReadArguments(device, Address(broker), {"--tx", "1234"}));
  ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return m.size() >= 100; }, 60s))
      << reader.Stderr();

  broker.Stop(SIGTERM);
  const std::size_t printedAtStop = CountLines(reader.Stdout());
  // 30 s of lines at the simulator's pace.
  ASSERT_TRUE(WaitForFiles(
      dir / "read", [&] { return CountLines(reader.Stdout()) >= printedAtStop + 30 * kRate; },
      120s));
  ASSERT_TRUE(broker.Start()) << broker.Log();
  ASSERT_EQ(simulator.Wait(120s), 0);

  std::set<std::uint64_t> distinct;
  const auto allArrived = [&](const std::vector<Subscriber::Message>& messages) {
    distinct.clear();
    for (const auto& fields : On(messages, "/reception")) {
      distinct.insert(std::stoull(fields.at("seq").text));
    }
    return distinct.size() >= static_cast<std::size_t>(kLines);
  };
  ASSERT_TRUE(subscriber.WaitFor(allArrived, 120s)) << distinct.size() << "\n" << reader.Stderr();
  reader.Signal(SIGTERM);
  EXPECT_EQ(reader.Wait(30s), 0);

  const std::vector<JsonFields> received = On(subscriber.Messages(), "/reception");
  std::uint64_t late = 0;
  std::uint64_t highest = 0;
  bool inOrder = true;
  for (const JsonFields& fields : received) {
    const std::uint64_t sequence = std::stoull(fields.at("seq").text);
    // A line sent again after an outage may come twice; a new one never
    // comes before an older one first did.
    if (sequence > highest + 1) inOrder = false;
    highest = std::max(highest, sequence);
    late += fields.at("late").text == "true" ? 1u : 0u;
  }
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(distinct.size(), LoggedLines(logDir));
  EXPECT_EQ(*distinct.rbegin(), static_cast<std::uint64_t>(kLines));
  EXPECT_GE(late, static_cast<std::uint64_t>(30 * kRate - 2 * kRate));
  const std::string said = reader.Stderr();
  EXPECT_EQ(Count(said, "cannot be reached"), 1u) << said;
  EXPECT_EQ(Count(said, "is back;"), 1u) << said;
  EXPECT_EQ(Count(said, "every line of the run is published"), 1u) << said;
  std::cout << "outage test: " << kLines << " lines logged, " << distinct.size() << " published, "
            << received.size() - distinct.size() << " duplicates (QoS 1), " << late << " late\n";
}

TEST_F(PublishingTest, ARefusedPasswordIsSaidOnceAndTheReadingGoesOn) {
  std::filesystem::create_directories(dir / "broker");
  Process makePasswords(dir / "broker", {"/usr/bin/mosquitto_passwd", "-b", "-c",
                                         (dir / "broker" / "passwords").string(), "user", "right"});
  ASSERT_EQ(makePasswords.Wait(30s), 0) << makePasswords.Stderr();
  Broker broker(dir / "broker", "allow_anonymous false\npassword_file " +
                                    (dir / "broker" / "passwords").string() + "\n");
  ASSERT_TRUE(broker.Start()) << broker.Log();
  std::ofstream(dir / "credentials") << "username=user\npassword=wrong\n";
  PtyPair pty;
  std::filesystem::create_directories(dir / "read");
  Program reader(dir / "read",
                 ReadArguments(pty.slavePath, Address(broker),
                               {"--publish-credentials", (dir / "credentials").string()}));
  // Refused twice at least: the second refusal is not said again.
  ASSERT_TRUE(WaitForFiles(
      dir / "broker", [&] { return Count(broker.Log(), "not authorised") >= 2; }, 60s))
      << broker.Log();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(pty.Send("P12345E07\r\n"));
  ASSERT_TRUE(WaitForFiles(dir / "read", [&] { return CountLines(reader.Stdout()) >= 20; }));
  reader.Signal(SIGTERM);
  EXPECT_EQ(reader.Wait(30s), 0);
  const std::string said = reader.Stderr();
  EXPECT_EQ(Count(said, "refused the user name or password"), 1u) << said;
  EXPECT_EQ(Count(said, "20 lines of the run were not published"), 1u) << said;
  EXPECT_EQ(LoggedLines(logDir), 20u);
  EXPECT_EQ(said.find("wrong"), std::string::npos);
}

TEST_F(PublishingTest, TlsChecksTheBrokersCertificateAgainstTheCa) {
  const std::filesystem::path certs = dir / "certs";
  std::filesystem::create_directories(certs);
  for (const std::string name : {"broker", "other"}) {
    Process openssl(
        certs, {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                (certs / (name + ".key")).string(), "-out", (certs / (name + ".pem")).string()});
    ASSERT_EQ(openssl.Wait(60s), 0) << openssl.Stderr();
  }
  Broker broker(dir / "broker", "allow_anonymous true\ncertfile " +
                                    (certs / "broker.pem").string() + "\nkeyfile " +
                                    (certs / "broker.key").string() + "\n");
  ASSERT_TRUE(broker.Start()) << broker.Log();
  PtyPair pty;
  for (const std::string ca : {"other", "broker"}) {
    SCOPED_TRACE(ca);
    std::filesystem::create_directories(dir / ca);
    Program reader(dir / ca, ReadArguments(pty.slavePath, Address(broker, "mqtts"),
                                           {"--publish-ca", (certs / (ca + ".pem")).string()}));
    const std::string expected = ca == "other" ? "certificate verify failed" : "publishing to";
    EXPECT_TRUE(WaitForFiles(
        dir / ca, [&] { return reader.Stderr().find(expected) != std::string::npos; }, 60s))
        << reader.Stderr();
    reader.Signal(SIGTERM);
    EXPECT_EQ(reader.Wait(30s), 0);
  }
}

}  // namespace
