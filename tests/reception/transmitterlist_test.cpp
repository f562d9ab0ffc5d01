/*
 * Checks LoadTransmitterList, SaveTransmitterList and TransmitterStore against real files. Records
 * end with CR LF or LF, and at most eight are read. A bad record stops the reading with a problem
 * that names the file. Only four-character entries are saved, packed with CR LF. A path that holds
 * no regular file is refused. Each test works on tx.txt inside the fixture's own TempDir, so no
 * test sees another's files.
 */
#include "transmitterlist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tempdir.h"

namespace {

using Numbers = std::vector<std::string>;

class TransmitterListTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Initialized from dir, so dir must stay declared first: members are built in declaration order.
  std::filesystem::path file = dir / "tx.txt";
};

TEST_F(TransmitterListTest, ReadsCrLfAndLfRecordsInSlotOrder) {
  const struct {
    const char* content;
    Numbers numbers;
  } cases[] = {
      {"A642\r\nC115\r\n", {"A642", "C115"}},
      {"A642\nC115\n", {"A642", "C115"}},
      {"A642\r\nC115", {"A642", "C115"}},  // no line end after the last record
      {"A642\nC115\r\n1234\n", {"A642", "C115", "1234"}},
      {"\xEF\xBB\xBF"
       "A642\r\nC115\r\n",
       {"A642", "C115"}},                              // saved by Notepad as UTF-8
      {"\xEF\xBB\xBF\xEF\r\n", {"\xEF\xBB\xBF\xEF"}},  // a number that begins so
  };
  // The same path is rewritten for each case. The last case expects all four bytes kept as one
  // number, byte-order-mark bytes included, while the case before it loses the mark.
  for (const auto& c : cases) {
    WriteFile(file, c.content);
    const TransmitterList list = LoadTransmitterList(file);
    EXPECT_EQ(list.numbers, c.numbers) << c.content;
    EXPECT_EQ(list.problem, "") << c.content;
  }
}

TEST_F(TransmitterListTest, ReadsAtMostEightRecords) {
  std::string content;
  // 10 + j makes the records 1010 through 1019; only the first eight come back, one per slot.
  for (int j = 0; j < 10; ++j) content += "10" + std::to_string(10 + j) + "\r\n";
  WriteFile(file, content);
  EXPECT_EQ(LoadTransmitterList(file).numbers,
            (Numbers{"1010", "1011", "1012", "1013", "1014", "1015", "1016", "1017"}));
}

TEST_F(TransmitterListTest, MissingOrEmptyFileGivesNoNumbersAndNoProblem) {
  TransmitterList list = LoadTransmitterList(file);
  EXPECT_TRUE(list.numbers.empty());
  EXPECT_EQ(list.problem, "");
  WriteFile(file, "");
  list = LoadTransmitterList(file);
  EXPECT_TRUE(list.numbers.empty());
  EXPECT_EQ(list.problem, "");
}

TEST_F(TransmitterListTest, BlankLinesAndTrailingWhiteSpaceAreNoProblem) {
  // The blank and whitespace-only lines take no slot, and "C115 \t" reads back trimmed to C115.
  WriteFile(file, "A642\r\n\r\n  \t\r\nC115 \t\r\n1234\n\n\n");
  const TransmitterList list = LoadTransmitterList(file);
  EXPECT_EQ(list.numbers, (Numbers{"A642", "C115", "1234"}));
  EXPECT_EQ(list.problem, "");
}

TEST_F(TransmitterListTest, BadRecordEndsTheReadingWithAClearProblem) {
  // std::string with explicit lengths, 9 and 18, because those literals hold NUL bytes that would
  // end a plain char pointer string early.
  const struct {
    std::string content;
    Numbers numbers;
  } cases[] = {
      {std::string("\x00\x01\xff\xfe\x7f\x00\x00\x00\x10", 9), {}},
      {std::string("A642\r\nC1\x00"
                   "5\r\n1234\r\n",
                   18),
       {"A642"}},
      {"A642\r\n333\r\nC115\r\n", {"A642"}},
      {"A642\r\nC1155\r\n", {"A642"}},
  };
  // Each case stops at a different bad record: binary bytes, an embedded NUL, three characters,
  // five characters. Numbers before it are kept, and the C115 after the 333 is never read.
  for (const auto& c : cases) {
    WriteFile(file, c.content);
    const TransmitterList list = LoadTransmitterList(file);
    EXPECT_EQ(list.numbers, c.numbers);
    EXPECT_NE(list.problem.find(file.string()), std::string::npos) << list.problem;
  }
}

TEST_F(TransmitterListTest, SavesExactlyFourCharacterEditsPackedWithCrLf) {
  // The slots with 333 and A6421 are dropped like the empty ones; the rest are written in slot
  // order without gaps.
  EXPECT_EQ(SaveTransmitterList(file, {"A642", "", "333", "C115", "A6421", "", "", ""}), "");
  EXPECT_EQ(ReadFile(file), "A642\r\nC115\r\nA642\r\n");
  // The next start finds C115 in slot 2.
  EXPECT_EQ(LoadTransmitterList(file).numbers, (Numbers{"A642", "C115", "A642"}));
}

TEST_F(TransmitterListTest, SavingNothingLeavesAnEmptyList) {
  WriteFile(file, "1234\r\n");
  // An all-empty save still rewrites the old file to zero bytes.
  EXPECT_EQ(SaveTransmitterList(file, {"", "", "", "", "", "", "", ""}), "");
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_TRUE(LoadTransmitterList(file).numbers.empty());
}

TEST_F(TransmitterListTest, RoundTripKeepsEightNumbers) {
  // "z z ", with inner and trailing spaces, comes back unchanged.
  const Numbers numbers = {"0001", "ABCD", "z z ", "9999", "1234", "4321", "P123", "0000"};
  ASSERT_EQ(SaveTransmitterList(file, numbers), "");
  EXPECT_EQ(LoadTransmitterList(file).numbers, numbers);
}

TEST_F(TransmitterListTest, AFolderNamedTxTxtIsReportedAndNotReplaced) {
  std::filesystem::create_directory(file);
  const TransmitterList list = LoadTransmitterList(file);
  EXPECT_TRUE(list.numbers.empty());
  EXPECT_EQ(list.problem, "cannot read " + file.string() + ": it is not a file but a folder");
  EXPECT_NE(SaveTransmitterList(file, {"1234"}), "");
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

#ifndef _WIN32
TEST_F(TransmitterListTest, AFifoOrADeviceIsRefusedWithoutWaitingOnIt) {
  // Opened for reading, a FIFO without a writer would wait for ever.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // Returning at all shows the loader does not block on the FIFO.
  TransmitterList list = LoadTransmitterList(file);
  EXPECT_TRUE(list.numbers.empty());
  EXPECT_EQ(list.problem, "cannot read " + file.string() + ": it is not a file but a FIFO");
  list = LoadTransmitterList("/dev/zero");
  EXPECT_EQ(list.problem, "cannot read /dev/zero: it is not a file but a device");
}
#endif

TEST_F(TransmitterListTest, SaveFailureIsReported) {
  const std::string problem = SaveTransmitterList(dir / "missing" / "tx.txt", {"1234"});
  EXPECT_NE(problem.find("missing"), std::string::npos) << problem;
  EXPECT_NE(problem.find("No such file or directory"), std::string::npos) << problem;
}

// Before the first Start the log folder may not exist yet: typed numbers make
// it; nothing typed makes nothing.
TEST_F(TransmitterListTest, TheStoreMakesItsFolderOnlyForNumbersToKeep) {
  const std::filesystem::path folder = dir / "Documents" / "Delvarine";
  TransmitterStore store;
  store.Load(folder);
  // Save returns false both times, also in the second call, which does write the file.
  EXPECT_FALSE(store.Save({"", "", "", "", "", "", "", ""}));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(store.Save({"1234", "A642", "", "", "", "", "", ""}));
  EXPECT_EQ(ReadFile(folder / "tx.txt"), "1234\r\nA642\r\n");
}

}  // namespace
