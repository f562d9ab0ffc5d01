#include <gtest/gtest.h>

#include <fstream>

#include "brokeraddress.h"
#include "credentials.h"
#include "jsonfields.h"
#include "logfile.h"
#include "logspool.h"
#include "payloads.h"
#include "reception/tempdir.h"
#include "stationtable.h"

namespace {

TEST(BrokerAddressTest, ReadsWhatUsersWriteAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool good;
    bool tls = false;
    const char* host = "";
    int port = 0;
    const char* prefix = "";
  };
  const Case cases[] = {
      {"mqtt://broker/site", true, false, "broker", 1883, "site"},
      {"mqtts://broker.example:9999/a/b/", true, true, "broker.example", 9999, "a/b"},
      {"mqtt://[::1]:1884/p", true, false, "::1", 1884, "p"},
      {"mqtts://ivan@host/p", true, true, "host", 8883, "p"},
      {"http://host/p", false},
      {"mqtt://host", false},
      {"mqtt://host/", false},
      {"mqtt://host:0/p", false},
      {"mqtt://host:65536/p", false},
      {"mqtt://host:12x/p", false},
      {"mqtt://:1883/p", false},
      {"mqtt://host/p/#", false},
      {"mqtt://ivan:secret@host/p", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    const std::optional<BrokerAddress> address = ParseBrokerAddress(c.text, problem);
    ASSERT_EQ(address.has_value(), c.good) << problem;
    if (!c.good) {
      EXPECT_FALSE(problem.empty());
      EXPECT_EQ(problem.find("secret"), std::string::npos);
      continue;
    }
    EXPECT_EQ(address->tls, c.tls);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->prefix, c.prefix);
  }
  std::string problem;
  EXPECT_FALSE(CheckStationName("a/b", problem));
  EXPECT_FALSE(CheckStationName("\xff", problem));
  EXPECT_TRUE(CheckStationName("Станция-1", problem));
  EXPECT_EQ(TopicLevel("A6/+#"), "A6%2F%2B%23");
}

TEST(PayloadTest, AnyLineMakesValidJsonThatReadsBack) {
  PublishedLine line;
  line.sequence = 7;
  line.time = {2026, 12, 13, 1, 2, 3, 45};
  line.utcOffsetMinutes = -210;
  line.line = std::string("P\"1\\2\x01\xff\xd0\x96", 9);
  line.decoded.reception = true;
  line.decoded.number = {'1', '2', '3', '4'};
  line.decoded.level = '5';
  line.countedSlots = 0b101;
  const std::string json = ReceptionPayload(line, "st", "run.txt");
  EXPECT_EQ(json,
            "{\"station\":\"st\",\"run\":\"run.txt\",\"seq\":7,\"time\":\"2026-12-13T01:02:03.045-"
            "03:30\","
            "\"elapsed_ms\":null,\"reception\":true,\"number\":\"1234\",\"identifier\":null,"
            "\"level\":\"5\",\"line\":\"P\\\"1\\\\2\\u0001\\u00ff\xd0\x96\",\"slots\":[1,3],"
            "\"late\":false}");
  EXPECT_TRUE(IsUtf8(json));
  const std::optional<JsonFields> fields = ParseJsonFields(json);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->at("line").text, "P\"1\\2\x01\xc3\xbf\xd0\x96");
  EXPECT_EQ(fields->at("slots").text, "[1,3]");
  EXPECT_FALSE(ParseJsonFields("{\"a\":1"));
  EXPECT_FALSE(ParseJsonFields("{\"a\":\"x} trailing"));
}

TEST(StationTableTest, ShowsEachStationsTransmittersAndHowLongTheyAreSilent) {
  TransmitterState state;
  state.number = "1234";
  state.lastHeard = LocalTime{2026, 12, 13, 3, 0, 0, 0};
  state.lastHeardOffset = 180;
  state.receptions = 12;
  state.level = '7';
  state.silent = true;
  state.silentSince = *state.lastHeard;
  state.silentSinceOffset = 180;
  StationTable table("t");
  ASSERT_TRUE(table.Take("t/north/tx/1234", TransmitterPayload(state, "north")));
  EXPECT_FALSE(table.Take("t/north/tx/1234", "not json"));
  EXPECT_FALSE(table.Take("other/north/tx/1234", TransmitterPayload(state, "north")));
  const std::optional<std::int64_t> since = ParseIsoTime("2026-12-13T03:00:00.000+03:00");
  ASSERT_TRUE(since);
  EXPECT_EQ(*since, *ParseIsoTime("2026-12-13T00:00:00.000+00:00"));
  const std::string shown = table.Render(*since + 5 * 60000, true);
  EXPECT_NE(shown.find("north"), std::string::npos) << shown;
  EXPECT_NE(shown.find("2026-12-13 03:00:00 12"), std::string::npos) << shown;
  EXPECT_NE(shown.find("5 min"), std::string::npos) << shown;
  table.Take("t/north/status", "{\"station\":\"north\",\"state\":\"offline\"}");
  EXPECT_NE(table.Render(*since, false).find("north (offline)"), std::string::npos);
}

TEST(LogSpoolTest, ReadsTheLinesBackInOrderAcrossMidnightAndWaitsForAHalfWrittenOne) {
  TempDir dir;
  const std::filesystem::path log = dir / "run.txt";
  std::string content = "Start\r\n";
  content += FormatLogLine("23:59:58:120 P12345E07\r\n");
  content += "line back, another device\r\n";
  content += FormatLogLine("23:59:59:990 P0123456789ABCDE9\r\n");
  content += FormatLogLine("00:00:01:005 X\r\n");
  const std::string last = FormatLogLine("00:00:02:000 P99995E01\r\n");
  content += last.substr(0, 20);
  std::ofstream(log, std::ios::binary) << content;

  LogSpool spool(log, LocalTime{2026, 12, 31, 23, 59, 0, 0});
  std::vector<PublishedLine> lines;
  std::string problem;
  ASSERT_TRUE(spool.Read(2, 10, lines, problem)) << problem;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].sequence, 2u);
  EXPECT_EQ(lines[0].line, "P0123456789ABCDE");  // as much as the record keeps
  EXPECT_EQ(lines[0].time.day, 31);
  EXPECT_EQ(lines[0].time.millisecond, 990);
  EXPECT_EQ(lines[1].line, "X");
  EXPECT_EQ(lines[1].time.year, 2027);
  EXPECT_EQ(lines[1].time.month, 1);
  EXPECT_EQ(lines[1].time.day, 1);
  EXPECT_TRUE(lines[1].late);

  std::ofstream(log, std::ios::binary | std::ios::app) << last.substr(20);
  lines.clear();
  ASSERT_TRUE(spool.Read(4, 10, lines, problem));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line, "P99995E01");
  // Asked again from the start: read anew.
  lines.clear();
  ASSERT_TRUE(spool.Read(1, 1, lines, problem));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line, "P12345E07");
  EXPECT_EQ(lines[0].decoded.number[0], '1');

  LogSpool missing(dir / "gone.txt", LocalTime{});
  EXPECT_FALSE(missing.Read(1, 1, lines, problem));
  EXPECT_NE(problem.find("gone.txt"), std::string::npos);
}

TEST(CredentialsTest, TakesUserAndPasswordLinesAndNeverSaysThePassword) {
  TempDir dir;
  std::ofstream(dir / "good", std::ios::binary) << "# broker\nusername=ivan\r\npassword=p=a:ss\n";
  std::ofstream(dir / "bad", std::ios::binary) << "username=ivan\nsecret\n";
  Credentials credentials;
  std::string problem;
  ASSERT_TRUE(LoadCredentials(dir / "good", credentials, problem)) << problem;
  EXPECT_EQ(credentials.user, "ivan");
  EXPECT_EQ(credentials.password, "p=a:ss");
  EXPECT_FALSE(LoadCredentials(dir / "bad", credentials, problem));
  EXPECT_NE(problem.find("line 2"), std::string::npos);
  EXPECT_EQ(problem.find("secret"), std::string::npos);
  EXPECT_FALSE(LoadCredentials(dir / "missing", credentials, problem));
}

}  // namespace
