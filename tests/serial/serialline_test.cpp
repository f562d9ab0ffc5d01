// The serial line on the simulator's sending line, the same test on every
// system: a pseudo-terminal on Linux, a named pipe on Windows.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "sendingline.h"
#include "serialport.h"

namespace {

using Status = ReadResult::Status;

class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(line.MakeVirtual(error)) << error;
    ASSERT_EQ(port.Open(line.ReaderPath()), 1) << port.LastError();
    // The reader is listening once the line says so.
    for (int i = 0; i < 500 && !line.ReaderListening(); ++i) line.WaitWritable(10);
    ASSERT_TRUE(line.ReaderListening());
  }

  // Reads until `count` bytes came or a read ends otherwise than with data.
  std::vector<std::uint8_t> ReadBytes(std::size_t count, Status& last) {
    std::vector<std::uint8_t> got;
    std::array<std::uint8_t, 64> buffer{};
    while (got.size() < count) {
      const ReadResult result = port.Read(buffer);
      last = result.status;
      if (result.status != Status::kData) break;
      got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<long>(result.count));
    }
    return got;
  }

  SendingLine line;
  SerialPort port;
};

TEST_F(SerialLineTest, EveryByteValueArrivesInOrder) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  all += all;
  std::size_t sent = 0;
  while (sent < all.size()) {
    const std::int64_t n = line.TryWrite(std::string_view(all).substr(sent));
    ASSERT_GE(n, 0);
    if (n == 0) line.WaitWritable(50);
    sent += static_cast<std::size_t>(n);
  }
  Status last = Status::kData;
  const std::vector<std::uint8_t> got = ReadBytes(all.size(), last);
  ASSERT_EQ(got.size(), all.size()) << "last read: " << static_cast<int>(last);
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(got[i], static_cast<std::uint8_t>(all[i])) << "byte " << i;
  }
}

TEST_F(SerialLineTest, InterruptEndsAWaitingReadAndASecondOpenIsBusy) {
  SerialPort second;
  EXPECT_EQ(second.Open(line.ReaderPath()), 0);
  EXPECT_EQ(second.LastProblem().kind, OpenProblem::Kind::kBusy) << second.LastError();

  std::array<std::uint8_t, 16> buffer{};
  auto reading = std::async(std::launch::async, [&] {
    // Time-outs of a silent line come first; the interrupt ends the loop.
    for (;;) {
      const ReadResult result = port.Read(buffer);
      if (result.status != Status::kTimedOut) return result.status;
    }
  });
  port.Interrupt();
  ASSERT_EQ(reading.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(reading.get(), Status::kInterrupted);
}

}  // namespace

TEST(SerialLineLossTest, TheSenderGoingIsALostLine) {
  SerialPort port;
  {
    SendingLine line;
    std::string error;
    ASSERT_TRUE(line.MakeVirtual(error)) << error;
    ASSERT_EQ(port.Open(line.ReaderPath()), 1) << port.LastError();
    for (int i = 0; i < 500 && !line.ReaderListening(); ++i) line.WaitWritable(10);
  }
  std::array<std::uint8_t, 16> buffer{};
  Status status = Status::kTimedOut;
  for (int i = 0; i < 30 && status == Status::kTimedOut; ++i) status = port.Read(buffer).status;
  EXPECT_EQ(status, Status::kLineLost);
}
