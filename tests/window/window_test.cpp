// The window driven through its real widgets on the offscreen platform, with
// the serial line on a pseudo-terminal.

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "../publish/freeport.h"
#include "../reception/stalleddisk.h"
#include "../undertsan.h"
#include "brokerpublishing.h"
#include "datareceiving.h"
#include "dialogunits.h"
#include "endsignals.h"
#include "graphic.h"
#include "mainframe.h"
#include "paintgraphic.h"
#include "serialport.h"
#include "simulatedreceiver.h"

namespace {

// A clock the test sets; read by the reader thread too.
class TestClock final : public Clock {
 public:
  // Returns a copy taken under the lock, so a Set running at the same time gives either the whole
  // old time or the whole new one, never a mix of fields.
  LocalTime Now() const override {
    std::lock_guard lock(mutex);
    return now;
  }
  void Set(const LocalTime& time) {
    std::lock_guard lock(mutex);
    now = time;
  }

 private:
  mutable std::mutex mutex;
  LocalTime now{2026, 3, 1, 10, 15, 7, 42};
};

// Reads the whole file in binary through rdbuf. A file that cannot be opened yields an empty
// string rather than an error, so callers simply compare contents.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Resident memory of this process.
long long ResidentKiB() {
  // Parses the VmRSS line of /proc/self/status. stoll skips the blanks after the six-character
  // prefix and stops at the unit, so "VmRSS:   123456 kB" gives 123456. Without such a line the
  // result is 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6));
  }
  return 0;
}

// Only names beginning with "2026." count, the year of the test clock, which leaves tx.txt and
// other files out. They are sorted because directory order is unspecified, so files[0] is stable.
std::vector<std::filesystem::path> LogFiles(const QString& directory) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory.toStdString())) {
    if (entry.path().filename().string().starts_with("2026.")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// Each test gets a new MainFrame from init over a new pseudo-terminal whose slave path is stored
// as COM1, so bytes written to master reach the page as if from a receiver. errors, notices and
// questions collect what the page would otherwise put in front of a person. cleanup destroys the
// frame before closing both ends.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir workDir;
  // -1 marks a closed end. Tests that drop the line set both ends back to -1, so that cleanup's
  // close calls fail with an error instead of closing a descriptor number that may have been
  // reused since.
  int master = -1;
  int slave = -1;
  QString device;
  TestClock clock;
  std::unique_ptr<MainFrame> frame;

  // Valid only while frame is set; a test that resets frame must call OpenFrame before touching
  // the page again.
  DataReceiving& Page() { return frame->ReadingPage(); }
  template <typename Widget>
  Widget* Control(int id) {
    // qobject_cast returns null both for a missing id and for a control of another type. qFatal
    // ends the run at once rather than letting the test dereference null.
    auto* widget = qobject_cast<Widget*>(Page().Control(id));
    if (widget == nullptr) qFatal("no control %d", id);
    return widget;
  }
  void Send(const QByteArray& bytes) {
    // One write call with its count compared, so a short write fails the test instead of silently
    // losing the end of a line.
    QCOMPARE(::write(master, bytes.constData(), static_cast<size_t>(bytes.size())),
             static_cast<ssize_t>(bytes.size()));
  }
  // The page's message boxes and its save question are replaced by hooks, so no test waits for a
  // person. errors and notices collect the texts, and questions counts each save question, which
  // answers with answer. The hooks belong to the page of this frame, so every new frame needs
  // OpenFrame again.
  void OpenFrame() {
    frame = std::make_unique<MainFrame>(&clock);
    Page().showError = [this](const QString& text) { errors << text; };
    Page().showNotice = [this](const QString& text) { notices << text; };
    Page().askSaveFiles = [this] {
      ++questions;
      return answer;
    };
  }
  // Order of the checks: start, stop, port, rounding, print. Between runs a test expects (true,
  // false, true, true, true); while reading it expects (false, true, false, false, false).
  void ExpectControls(bool start, bool stop, bool port, bool rounding, bool print) {
    QCOMPARE(Control<QPushButton>(201)->isEnabled(), start);
    QCOMPARE(Control<QPushButton>(202)->isEnabled(), stop);
    QCOMPARE(Control<QComboBox>(204)->isEnabled(), port);
    QCOMPARE(Control<QComboBox>(211)->isEnabled(), rounding);
    QCOMPARE(Control<QPushButton>(223)->isEnabled(), print);
  }

  // A log file once the page's writers have finished it.
  std::string Logged(const std::filesystem::path& path) {
    // The lambda exists because QVERIFY returns from the enclosing function on failure, which
    // compiles only in a void function. With no frame there are no writers to wait for.
    if (frame) [&] { QVERIFY(Page().WaitForLogs(std::chrono::seconds(20))); }();
    return ReadFile(path);
  }

  // The run's one log file: the reception of 1234, "End" and the gap table.
  void ExpectOneKeptLogOfOneReception() {
    const auto files = LogFiles(workDir.path() + "/run");
    QCOMPARE(files.size(), 1u);
    // Start, then the one reception in the log's spaced-out form, then End and the gap table with
    // 1234 heading the first column.
    const std::string log = Logged(files[0]);
    QVERIFY2(
        log.starts_with("Start\r\n10 : 15 : 07 : 042 P 1234  5 678\nEnd\r\n    1234    \r\n00  1"),
        log.c_str());
  }

  // Receptions counted in a slot's gap tables.
  long long CountedInSlot(std::size_t slot) {
    long long total = 0;
    // Sums both of the slot's tables. The flood and simulator tests compare this sum with the
    // lines sent for that slot.
    for (int count : Page().Stats().gapCount[slot]) total += count;
    for (int count : Page().Stats().longGapCount[slot]) total += count;
    return total;
  }
  static long long LoggedReceptions(const std::string& log) {
    long long logged = 0;
    // The search restarts at at + 1 after each hit. Every logged reception carries one " P", as in
    // "10 : 15 : 07 : 042 P 1234  5 678", and the tests count on Start, End and the gap table
    // holding none.
    for (std::size_t at = log.find(" P"); at != std::string::npos; at = log.find(" P", at + 1))
      ++logged;
    return logged;
  }
  // Transmitters 1234 and A642 in both forms of the receiver.
  static ReceiverSimulator::Options SimulatorOptions() {
    ReceiverSimulator::Options options;
    options.numbers = {"1234", "A642"};
    options.form = ReceiverSimulator::Form::kMixed;
    return options;
  }
  // COM1 on the simulated receiver, its transmitters in slots 1 and 2.
  void FollowTwoSimulatedTransmitters(const SimulatedReceiver& receiver) {
    // Sent()[0] then counts 1234 and Sent()[1] counts A642. These match CountedInSlot(0) and
    // CountedInSlot(1), in the order of options.numbers.
    Page().UseDevice(receiver.DevicePath());
    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    Control<QLineEdit>(208)->setText(QStringLiteral("A642"));
  }

  QStringList errors;
  QStringList notices;
  // Save questions asked so far; init resets it to 0.
  int questions = 0;
  // What the hooked question returns: true keeps the log, false deletes it. init resets it to
  // true, so a test that sets false affects only itself.
  bool answer = true;

 private slots:
  void initTestCase() {
    QVERIFY(workDir.isValid());
    // Runs once before all tests. XDG_CONFIG_HOME moves the QSettings file into the temporary
    // folder, so the tests neither read nor change the user's settings. The organization and
    // application names set below fix which file inside it is used.
    qputenv("XDG_CONFIG_HOME", (workDir.path() + "/config").toLocal8Bit());
    // The devices of a fake machine, not of this one.
    QDir(workDir.path()).mkpath(QStringLiteral("machine/dev/serial/by-id"));
    qputenv("DELVARINE_DEVICE_ROOT", (workDir.path() + "/machine").toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Delvarine"));
    QCoreApplication::setApplicationName(QStringLiteral("Delvarine"));
    // Set once for every test, before any frame exists, so each frame lays out its controls with
    // the same font that dialogunits measures with.
    QApplication::setFont(dialogunits::DialogFont());
  }

  // Runs before each test. It empties the run folder, which is both the current directory and the
  // log folder, then clears the settings and opens a new pseudo-terminal for COM1. It also resets
  // the clock, the hooks' results and the collected texts, and only then builds the frame. The
  // settings must be in place before OpenFrame, since the frame takes its device and folder from
  // them when it is made.
  void init() {
    QDir(workDir.path()).mkpath(QStringLiteral("run"));
    QVERIFY(QDir::setCurrent(workDir.path() + "/run"));
    for (const auto& file :
         std::filesystem::directory_iterator(workDir.path().toStdString() + "/run")) {
      // The entries are removed one by one rather than the folder itself, so the current directory
      // set just above stays valid.
      std::filesystem::remove_all(file.path());
    }
    // clear() wipes every key, and the log folder is stored again at once; each QSettings() is a
    // new object over the same file.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("Delvarine Log folder"), workDir.path() + "/run");
    char name[256] = {};
    // openpty leaves both ends open and writes the slave's path into name. That path becomes COM1
    // in the settings.
    QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
    device = QString::fromLocal8Bit(name);
    QSettings().setValue(QStringLiteral("Devices/COM1"), device);
    errors.clear();
    notices.clear();
    clock.Set({2026, 3, 1, 10, 15, 7, 42});
    questions = 0;
    answer = true;
    OpenFrame();
  }

  void cleanup() {
    // The frame goes first, so its reader stops using the line before both ends are closed. For
    // ends already set to -1, close only returns an error.
    frame.reset();
    ::close(master);
    ::close(slave);
  }

  void startsOnTheReadingPageWithTheDatedTitle() {
    // The title carries day and month from the clock, 2026-03-01 giving 03.01.
    QCOMPARE(frame->windowTitle(), QStringLiteral("Delvarine 03.01"));
    QCOMPARE(frame->Tabs().count(), 2);
    QCOMPARE(frame->Tabs().tabText(0), QString::fromUtf8("Считывание"));
    QCOMPARE(frame->Tabs().tabText(1), QString::fromUtf8("График"));
    frame->show();
    QVERIFY(Page().isVisible());
    QVERIFY(!frame->GraphPage().isVisible());
    QCOMPARE(Page().pos(), QPoint(2, 25));
    frame->Tabs().setCurrentIndex(1);
    QVERIFY(!Page().isVisible());
    QVERIFY(frame->GraphPage().isVisible());
    frame->Tabs().setCurrentIndex(0);
    QVERIFY(Page().isVisible());

    // Fresh frame: only stop is disabled.
    ExpectControls(true, false, true, true, true);
    auto* ports = Control<QComboBox>(204);
    // COM1 to COM4, so COM4 is at index 3.
    QCOMPARE(ports->count(), 4);
    QCOMPARE(ports->itemText(3), QStringLiteral("COM4"));
    QCOMPARE(Control<QComboBox>(211)->itemText(1), QString::fromUtf8("10 сек."));
    for (int id : {264, 265, 266, 269, 270, 271, 272, 273}) {
      auto* selector = Control<QComboBox>(id);
      // Each of the eight window selectors has 14 items and starts at index 0. Index 11 is the
      // one-hour item and index 13 the last, the no-limit item used in the clear-button test.
      QCOMPARE(selector->count(), 14);
      QCOMPARE(selector->currentIndex(), 0);
      QCOMPARE(selector->itemText(13), QString::fromUtf8("нет"));
      QCOMPARE(selector->itemText(11), QString::fromUtf8("1 час"));
    }
    QCOMPARE(Control<QPushButton>(248)->text(), QString::fromUtf8("Очистить"));
    QVERIFY(Control<QLineEdit>(231)->isHidden());
    // The controls stand at their template places.
    QCOMPARE(Control<QPushButton>(201)->geometry(), dialogunits::Rect(133, 15, 44, 14));
    QCOMPARE(Control<QPlainTextEdit>(230)->geometry(), dialogunits::Rect(559, 45, 51, 355));
  }

  void escapeDoesNotCloseTheWindow() {
    frame->show();
    // A QDialog closes on Escape by rejecting, and the frame is a QDialog, as the finished
    // connections in other tests show. The window staying visible shows that the frame handles
    // Escape itself.
    QTest::keyClick(frame.get(), Qt::Key_Escape);
    QVERIFY(frame->isVisible());
  }

  void readingFillsSlotsAndKeepsTheLog() {
    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    Control<QLineEdit>(208)->setText(QStringLiteral("A642"));
    // Clicked through the widget rather than calling OnStart, so the button's connection is tested
    // too.
    QTest::mouseClick(Control<QPushButton>(201), Qt::LeftButton);
    QVERIFY(Page().IsReading());
    ExpectControls(false, true, false, false, false);

    // Three lines: one for 1234, one for A642, and one that matches no transmitter. All three
    // reach the monitor, and each of the first two reaches the field of its slot.
    Send("P12345678\r\n");
    Send("P0A642AB12CD3456\r\n");
    Send("X junk\r\n");
    // QTRY_ keeps the event loop running until the lines read on another thread are shown. The
    // A642 line lands in 205 and the 1234 line in 207, each stamped with the clock's 10:15:07:042.
    QTRY_COMPARE(Control<QLineEdit>(205)->text(), QStringLiteral("10:15:07:042 P0A642AB12CD3456"));
    QCOMPARE(Control<QLineEdit>(207)->text(), QStringLiteral("10:15:07:042 P12345678"));
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("X junk"));
    // The monitor uses LF and the compact time form, while the log below uses CR LF and a
    // spaced-out form.
    QCOMPARE(Control<QPlainTextEdit>(203)->toPlainText(),
             QStringLiteral("Start\n10:15:07:042 P12345678\n10:15:07:042 P0A642AB12CD3456\n"
                            "10:15:07:042 X junk\n"));
    QVERIFY(
        Control<QPlainTextEdit>(222)->toPlainText().startsWith("1234 \n10:15:07\n10:15:07 00   1"));

    // The clock moves before Stop so that the stop time differs from the reception time and the
    // change in 222 can be seen.
    clock.Set({2026, 3, 1, 10, 16, 0, 0});
    QTest::mouseClick(Control<QPushButton>(202), Qt::LeftButton);
    // Stop asked exactly once, and answer true kept the log.
    QCOMPARE(questions, 1);
    ExpectControls(true, false, true, true, true);
    // The stop time replaces the latest time.
    QVERIFY(
        Control<QPlainTextEdit>(222)->toPlainText().startsWith("1234 \n10:15:07\n10:16:00 00   1"));

    const auto files = LogFiles(workDir.path() + "/run");
    QCOMPARE(files.size(), 1u);
    // The log is named from the start time: 2026-03-01 10:15:07 gives 2026.03.01_10-15-07.txt.
    QCOMPARE(QString::fromStdString(files[0].filename().string()),
             QStringLiteral("2026.03.01_10-15-07.txt"));
    const std::string log = Logged(files[0]);
    QVERIFY(log.starts_with("Start\r\n10 : 15 : 07 : 042 P 1234  5 678\n"));
    // After End comes the gap table, with a column for each followed transmitter, 1234 then A642,
    // and one reception each in the 00 row.
    QVERIFY(log.find("End\r\n    1234    A642    \r\n00  1       1       \r\n") !=
            std::string::npos);
  }

  void stopAnsweredNoDeletesTheLog() {
    answer = false;
    // With answer false the hooked question says no at Stop, so the log made at Start is removed.
    Page().OnStart();
    Send("P12345678\r\n");
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345678"));
    Page().OnStop();
    QCOMPARE(questions, 1);
    QVERIFY(LogFiles(workDir.path() + "/run").empty());
  }

  void busyPortIsReportedAndLeavesAnEmptyLog() {
    SerialPort holder;
    // holder opens the slave path first, so the page's own open finds the line busy. holder stays
    // open until the test returns.
    QVERIFY(holder.Open(device.toStdString()));
    Page().OnStart();
    QVERIFY(!Page().IsReading());
    QCOMPARE(errors.size(), 1);
    // The words the users know, the program that holds the port (this
    // test), then the device and the system's reason.
    QVERIFY2(errors[0].startsWith(
                 QString::fromUtf8("Соединение не может быть установлено, поскольку порт занят.\n"
                                   "Порт занят программой ")),
             qPrintable(errors[0]));
    QVERIFY2(
        errors[0].contains(QStringLiteral("(PID %1).\n\n").arg(QCoreApplication::applicationPid())),
        qPrintable(errors[0]));
    QVERIFY2(errors[0].contains(device), qPrintable(errors[0]));
    // Unlike a fresh frame, rounding and print stay disabled after this failed Start.
    ExpectControls(true, false, true, false, false);
    const auto files = LogFiles(workDir.path() + "/run");
    QCOMPARE(files.size(), 1u);
    // The refused Start still leaves behind the log file it made, empty.
    QCOMPARE(std::filesystem::file_size(files[0]), 0u);
  }

  void settingsFileThatIsNoFileIsReportedOnceAndLeftAlone() {
    const std::string path = QSettings().fileName().toStdString();
    // Runs once with a FIFO and once with a folder at the path where QSettings keeps its file. The
    // frame is reset first, so nothing is using the settings while the path is replaced.
    for (const bool fifo : {true, false}) {
      frame.reset();
      std::filesystem::remove_all(path);
      if (fifo) {
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
      } else {
        std::filesystem::create_directories(path);
      }
      errors.clear();
      OpenFrame();
      // QTRY_ because the report may come after OpenFrame returns.
      QTRY_COMPARE(errors.size(), 1);
      QVERIFY2(errors[0].startsWith(QString::fromUtf8("Файл настроек не читается")),
               qPrintable(errors[0]));
      // The page works on the defaults, and choosing a port writes nothing.
      Control<QComboBox>(204)->setCurrentIndex(2);
      // Index 2 is COM3. The error count stays at 1 and the FIFO or folder is still there, so
      // storing the choice neither reported again nor replaced the path.
      QCOMPARE(Page().ComPort(), 3);
      QCOMPARE(errors.size(), 1);
      QCOMPARE(std::filesystem::is_fifo(path), fifo);
      QCOMPARE(std::filesystem::is_directory(path), !fifo);
    }
    frame.reset();
    // The path is removed and COM1 stored again, so the frame left for cleanup runs on a usable
    // settings file.
    std::filesystem::remove_all(path);
    QSettings().setValue(QStringLiteral("Devices/COM1"), device);
    OpenFrame();
  }

  void logFolderIsCreatedAtStartOrReportedBeforeAnything() {
    // A folder that is not there yet is made at the first Start.
    Page().SetLogFolder(workDir.path() + "/run/new/logs");
    Page().OnStart();
    QVERIFY(Page().IsReading());
    // The new log lies inside the folder that Start had to make.
    QVERIFY(Page().LogPath().string().starts_with(workDir.path().toStdString() + "/run/new/logs/"));
    Page().OnStop();
    QVERIFY(errors.isEmpty());

    // One that cannot be made is reported before a reading starts.
    const QString plainFile = workDir.path() + "/run/plain-file";
    // A regular file stands where a folder would have to be made, so creating plain-file/logs must
    // fail.
    std::ofstream(plainFile.toStdString()) << "not a folder\n";
    Page().SetLogFolder(plainFile + "/logs");
    Page().OnStart();
    QVERIFY(!Page().IsReading());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QString::fromUtf8("Папка журналов недоступна для записи")),
             qPrintable(errors[0]));
    // After a blank line the error names the path that failed, followed by the system's reason.
    QVERIFY2(errors[0].contains("\n\n" + plainFile + "/logs: "), qPrintable(errors[0]));
    ExpectControls(true, false, true, true, true);
    // The refused Start made no log anywhere in the run folder.
    QCOMPARE(LogFiles(workDir.path() + "/run").size(), 0u);
  }

  void badSettingsAreReportedAndThePageStaysUsable() {
    // A stored device that does not exist, and one that is no serial line.
    const QString plainFile = workDir.path() + "/plain-file";
    std::ofstream(plainFile.toStdString()) << "not a terminal\n";
    // A path that does not exist, and a regular file, which exists but cannot take serial
    // settings.
    const std::pair<QString, const char*> cases[] = {
        {workDir.path() + "/no-such-tty",
         "Соединение не может быть установлено: устройство не найдено."},
        {plainFile, "Соединение не может быть установлено: устройство не приняло настройки"}};
    for (const auto& [path, opening] : cases) {
      // A new frame for each case, since the device is taken from the settings when the frame is
      // made.
      frame.reset();
      QSettings().setValue(QStringLiteral("Devices/COM1"), path);
      OpenFrame();
      // Cleared after OpenFrame, so only Start's report is counted.
      errors.clear();
      Page().OnStart();
      QVERIFY(!Page().IsReading());
      QCOMPARE(errors.size(), 1);
      QVERIFY2(errors[0].startsWith(QString::fromUtf8(opening)), qPrintable(errors[0]));
      QVERIFY2(errors[0].contains(path), qPrintable(errors[0]));
      ExpectControls(true, false, true, false, false);
    }
    // Pointed at the receiver, the same page reads at once.
    Page().UseDevice(device.toStdString());
    Page().OnStart();
    QVERIFY(Page().IsReading());
    Send("P12345678\r\n");
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345678"));
    Page().OnStop();

    // A log folder that is a file.
    errors.clear();
    // A regular file as log folder brings the system's "Not a directory" reason. Unlike the device
    // errors above, rounding and print stay enabled.
    Page().SetLogFolder(plainFile);
    Page().OnStart();
    QVERIFY(!Page().IsReading());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("Not a directory"), qPrintable(errors[0]));
    ExpectControls(true, false, true, true, true);
  }

  void damagedTransmitterListIsReportedAndKeptAside() {
    // Twelve bytes with an explicit length because of the NUL. The first record, A642, is good;
    // the bad second record ends the reading.
    const std::string binary("A642\r\n\x00\x01\xff\xfe\x7f\x10", 12);
    // Once with a damaged file and once with a folder named tx.txt. In both rounds the unreadable
    // path must end up moved to tx.txt.bad at close.
    for (bool folder : {false, true}) {
      frame.reset();
      // remove_all clears either a file or a folder left by the previous round.
      std::filesystem::remove_all("tx.txt");
      std::filesystem::remove_all("tx.txt.bad");
      if (folder) {
        std::filesystem::create_directory("tx.txt");
      } else {
        std::ofstream("tx.txt", std::ios::binary) << binary;
      }
      OpenFrame();
      // Cleared after OpenFrame, yet the count must still reach 1. That holds only if the report
      // comes later from the event loop, not during construction.
      errors.clear();
      // Told once the window is up, with the line or the reason.
      QTRY_COMPARE(errors.size(), 1);
      QVERIFY2(errors[0].contains(folder ? "it is not a file but a folder" : "tx.txt: line 2"),
               qPrintable(errors[0]));
      QCOMPARE(Control<QLineEdit>(210)->text(), folder ? QString() : QStringLiteral("A642"));
      Control<QLineEdit>(208)->setText(QStringLiteral("C115"));
      // Closing saves the list; the count stays at 1, so writing where the damaged path was
      // reports nothing new.
      frame->close();
      QCOMPARE(errors.size(), 1);
      // The new list is saved; what could not be read is kept beside it.
      QCOMPARE(ReadFile("tx.txt"), std::string(folder ? "C115\r\n" : "A642\r\nC115\r\n"));
      if (folder) {
        QVERIFY(std::filesystem::is_directory("tx.txt.bad"));
      } else {
        QCOMPARE(ReadFile("tx.txt.bad"), binary);
      }
    }
  }

  void lostLineShowsInTheTitleAndReadingGoesOnWhenItReturns() {
    // The device as a link, as udev names a USB adapter; it goes with the line.
    const std::filesystem::path link = workDir.path().toStdString() + "/ttyReceiver";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(device.toStdString(), link);
    Page().UseDevice(link.string());
    const QString title = frame->windowTitle();
    Page().OnStart();
    Send("P11111111\r\n");
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P11111111"));

    // The link and both ends go, so the device vanishes. The ends are set to -1 so that cleanup
    // does not close the new pseudo-terminal opened below under reused numbers.
    std::filesystem::remove(link);
    ::close(master);
    ::close(slave);
    master = slave = -1;
    QTRY_COMPARE(frame->windowTitle(),
                 title + QString::fromUtf8(" — нет связи: ") + QString::fromStdString(link));
    // Reading stays on while the line is gone; the page keeps the run and waits for the path to
    // return.
    QVERIFY(Page().IsReading());

    char name[256] = {};
    QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Made under a temporary name and renamed over the link, so the path appears at once already
    // pointing at the new slave.
    std::filesystem::create_symlink(name, link.string() + ".new");
    std::filesystem::rename(link.string() + ".new", link);
    // Up to ten seconds for the page to reopen the path and clear the note from the title.
    QTRY_COMPARE_WITH_TIMEOUT(frame->windowTitle(), title, 10000);
    Send("P22222222\r\n");
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P22222222"));
    Page().OnStop();

    const auto files = LogFiles(workDir.path() + "/run");
    QCOMPARE(files.size(), 1u);
    const std::string log = Logged(files[0]);
    // Both lines, before End, in the one log: the loss of the line did not start a new file.
    QVERIFY(
        log.starts_with("Start\r\n10 : 15 : 07 : 042 P 1111  1 111\n"
                        "10 : 15 : 07 : 042 P 2222  2 222\nEnd\r\n"));
  }

  void floodLosesNoLineAndTheWindowStaysResponsive() {
    // As fast as the reader takes the lines, for a minute (shorter on request).
    const int seconds = qEnvironmentVariableIsSet("DELVARINE_FLOOD_SECONDS")
                            ? qEnvironmentVariableIntValue("DELVARINE_FLOOD_SECONDS")
                            : 60;
    SimulatedReceiver receiver(SimulatorOptions(), 0);
    std::string error;
    QVERIFY2(receiver.Start(error), error.c_str());
    FollowTwoSimulatedTransmitters(receiver);
#ifndef DELVARINE_UNDER_TSAN
    // Painted as on a screen. Qt Gui's own pool threads paint the offscreen
    // window too, and their waits inside the uninstrumented library look
    // like races to ThreadSanitizer.
    frame->show();
#endif
    // Measured after the window is shown and before Start, so the growth counts only the reading.
    const long long rssAtStart = ResidentKiB();
    Page().OnStart();
    QVERIFY(Page().IsReading());
    // On request, with the graph page shown following the reading.
    const bool live = qEnvironmentVariableIsSet("DELVARINE_FLOOD_LIVE");
    if (live) {
      frame->Tabs().setCurrentIndex(1);
      auto& graphic = static_cast<Graphic&>(frame->GraphPage());
      // Found by object name; this is the graph page's transmitter field.
      graphic.findChild<QComboBox*>(QStringLiteral("241"))->setEditText(QStringLiteral("1234"));
      graphic.OnLive(true);
      QVERIFY(graphic.FollowsReading());
    }

    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestStall = 0;
    QTimer ticker;
    // Each tick records the time since the previous one. A gap well above the 10 ms period shows
    // how long the event loop was held.
    connect(&ticker, &QTimer::timeout,
            [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
    ticker.start(10);
    int mostMonitorLines = 0;
    QElapsedTimer flood;
    flood.start();
    while (flood.elapsed() < seconds * 1000) {
      // qWait keeps the event loop running through the flood, and every 50 ms the monitor's block
      // count is sampled for its peak.
      QTest::qWait(50);
      mostMonitorLines = std::max(mostMonitorLines, Control<QPlainTextEdit>(203)->blockCount());
    }
    ticker.stop();
    // Once the sender stops, the page may still be working through lines already queued, so the
    // totals are awaited.
    receiver.Stop();
    const std::vector<long long> sent = receiver.Sent();
    // A generous bound: a sanitizer build on a busy machine takes its time.
    QTRY_COMPARE_WITH_TIMEOUT(CountedInSlot(0) + CountedInSlot(1), sent[0] + sent[1], 120000);
    // Slot 0 is checked on its own as well, so a miscount there cannot be hidden by slot 1.
    QCOMPARE(CountedInSlot(0), sent[0]);
    // Taken while the run is still open, before Stop releases anything.
    const long long rssAtEnd = ResidentKiB();
    Page().OnStop();
    const auto files = LogFiles(workDir.path() + "/run");
    QCOMPARE(files.size(), 1u);
    const std::string log = Logged(files[0]);
    // The log holds exactly as many receptions as were sent: no line was lost on the way to the
    // file either.
    QCOMPARE(LoggedReceptions(log), sent[0] + sent[1]);
    qInfo(
        "flood: %lld lines in %d s%s, monitor at most %d lines, longest stall %lld ms, "
        "resident %lld KiB -> %lld KiB",
        sent[0] + sent[1], seconds, live ? " (graph page following)" : "", mostMonitorLines,
        longestStall, rssAtStart, rssAtEnd);
    // At least 1000 lines, so the run really was a flood and not a stalled sender.
    QVERIFY(sent[0] + sent[1] > 1000);
    // A bound just above the 300 lines at which the monitor empties, so the monitor never grows
    // with the flood.
    QVERIFY2(mostMonitorLines <= 302, qPrintable(QString::number(mostMonitorLines)));
    // The longest stall is a figure to read, not a bound: a busy machine
    // stretches it. tools/flood-stall prints it for a release build.
#ifndef DELVARINE_UNDER_SANITIZER
    // Bounded: the waiting lines are capped, the monitor emptied.
    QVERIFY2(rssAtEnd - rssAtStart < 256 * 1024,
             qPrintable(QString::number(rssAtEnd - rssAtStart)));
#endif
  }

  void slotsCountEveryLineTheSimulatorSends() {
    SimulatedReceiver receiver(SimulatorOptions(), 400.0);
    std::string error;
    QVERIFY2(receiver.Start(error), error.c_str());
    FollowTwoSimulatedTransmitters(receiver);
    Page().OnStart();
    QVERIFY(Page().IsReading());
    // Waits up to 20 seconds for 200 lines in all, then stops the sender so the counts hold still
    // while they are compared.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.Sent()[0] + receiver.Sent()[1] >= 200, 20000);
    receiver.Stop();
    const std::vector<long long> sent = receiver.Sent();
    QTRY_COMPARE(CountedInSlot(0), sent[0]);
    QTRY_COMPARE(CountedInSlot(1), sent[1]);
    // Already true from init; set again so the log is kept for the count below.
    answer = true;
    Page().OnStop();
    const auto files = LogFiles(workDir.path() + "/run");
    QCOMPARE(files.size(), 1u);
    const std::string log = Logged(files[0]);
    QCOMPARE(LoggedReceptions(log), sent[0] + sent[1]);
  }

  void monitorEmptiesAfterEvery300Lines() {
    Page().OnStart();
    QByteArray lines;
    // All 300 lines go in one write.
    for (int i = 0; i < 300; ++i) lines += "P12345678\r\n";
    Send(lines);
    // 300 lines empty the monitor; the 301st stands at its top.
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().isEmpty());
    // One more line after the monitor emptied; the expected text shows nothing before it, not even
    // Start.
    Send("P99999999\r\n");
    QTRY_COMPARE(Control<QPlainTextEdit>(203)->toPlainText(),
                 QStringLiteral("10:15:07:042 P99999999\n"));
    Page().OnStop();
  }

  void clearButtonAndWindowSelectorsWorkWhileReading() {
    // 221 is the eighth slot's field, as the signal test shows, so the statistics cleared below
    // are those at index 7.
    Control<QLineEdit>(221)->setText(QStringLiteral("1234"));
    Page().OnStart();
    Send("P12345678\r\n");
    QTRY_VERIFY(!Control<QPlainTextEdit>(230)->toPlainText().isEmpty());
    // 255 is clicked while the run goes on: 230 and 220 are emptied and the eighth slot's gap
    // counts are reset.
    QTest::mouseClick(Control<QPushButton>(255), Qt::LeftButton);
    QVERIFY(Control<QPlainTextEdit>(230)->toPlainText().isEmpty());
    QVERIFY(Control<QLineEdit>(220)->text().isEmpty());
    QCOMPARE(Control<QLineEdit>(263)->text(), QStringLiteral("5"));
    QCOMPARE(Page().Stats().gapCount[7][0], 0);

    // Selector 273 is slot index 7 and 264 is index 0. Item 13 removes the limit, giving INT_MAX,
    // while item 4 sets 60.
    Control<QComboBox>(273)->setCurrentIndex(13);
    QCOMPARE(Page().Stats().maxWindow[7], 2147483647);
    Control<QComboBox>(264)->setCurrentIndex(4);
    QCOMPARE(Page().Stats().maxWindow[0], 60);
    Page().OnStop();
    // Start sets every window back to 10 s; the selector keeps its item.
    Page().OnStart();
    QCOMPARE(Page().Stats().maxWindow[0], 10);
    QCOMPARE(Control<QComboBox>(264)->currentIndex(), 4);
    Page().OnStop();
  }

  void signalCheckBoxSetsTheFlagAndTheEighthSlotSounds() {
    int tones = 0;
    // Counts the tones instead of sounding them.
    Page().playTones = [&] { ++tones; };
    Control<QLineEdit>(221)->setText(QStringLiteral("1234"));
    Control<QLineEdit>(210)->setText(QStringLiteral("A642"));
    Page().OnStart();
    Send("P12345678\r\n");
    QTRY_VERIFY(!Control<QLineEdit>(220)->text().isEmpty());
    QCOMPARE(tones, 0);  // the box is not checked
    // The click through the real box sets the page's beepOnEighth field.
    QTest::mouseClick(Control<QCheckBox>(239), Qt::LeftButton);
    QVERIFY(Page().beepOnEighth);
    Send("P0A642AB12CD3456\r\n");
    QTRY_VERIFY(!Control<QLineEdit>(207)->text().isEmpty());
    QCOMPARE(tones, 0);  // slot 1 does not sound
    // A line for 1234, the eighth slot's number, now gives a tone.
    Send("P12345678\r\n");
    QTRY_COMPARE(tones, 1);
    Page().OnStop();
    // Unchecking after Stop clears the flag again.
    QTest::mouseClick(Control<QCheckBox>(239), Qt::LeftButton);
    QVERIFY(!Page().beepOnEighth);
  }

  // A broker that cannot be reached is said in the title and the status
  // line; the reading and its log go on; at the end the lines it never got
  // are counted.
  void anUnreachableBrokerIsSaidAndNeverHoldsTheReading() {
    // Check returns a problem text for each of the two filled choices and an empty one for the
    // empty choice. The empty choice is also set at the end, so later tests start with it.
    QVERIFY(!BrokerPublishing::Check({QStringLiteral("mqtt://host"), {}, {}, {}}).isEmpty());
    QVERIFY(!BrokerPublishing::Check({QStringLiteral("mqtt://h/p"), QStringLiteral("a/b"), {}, {}})
                 .isEmpty());
    QVERIFY(BrokerPublishing::Check({}).isEmpty());
    // A local address on a port from FreePort, where the test expects no broker to answer.
    Page().Publishing().SetChoice(
        {QStringLiteral("mqtt://127.0.0.1:%1/t").arg(FreePort()), "st", {}, {}});
    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    Page().OnStart();
    QVERIFY(Page().IsReading());
    // Up to 30 seconds for the failed connection to show in the title.
    QTRY_VERIFY_WITH_TIMEOUT(
        frame->windowTitle().contains(QString::fromUtf8("MQTT: нет связи с брокером")), 30000);
    QVERIFY(Page().StatusText().contains(QString::fromUtf8("MQTT: нет связи с брокером")));
    Send("P12345678\r\nP12345679\r\n");
    // Both lines are counted while the broker stays unreachable, so publishing never held up the
    // reading.
    QTRY_VERIFY(Page().StatusText().contains(QString::fromUtf8("строк: 2")));
    Page().OnStop();
    QVERIFY(!Page().IsReading());
    // After Stop the status counts the two lines that were never published, and the title drops
    // its MQTT note.
    QTRY_VERIFY_WITH_TIMEOUT(
        Page().StatusText().contains(QString::fromUtf8("MQTT: не опубликовано строк: 2")), 30000);
    QVERIFY(!frame->windowTitle().contains(QStringLiteral("MQTT")));
    // Both receptions still reached the log.
    QCOMPARE(LoggedReceptions(Logged(LogFiles(workDir.path() + "/run").at(0))), 2);
    Page().Publishing().SetChoice({});
  }

  void silentTransmitterIsMarkedOnceAndClearedWhenHeardAgain() {
    QStringList notifications;
    int tones = 0;
    Page().notifyDesktop = [&](const QString& summary, const QString& body) {
      notifications << summary + " | " + body;
    };
    Page().playTones = [&] { ++tones; };
    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    Control<QLineEdit>(208)->setText(QStringLiteral("A642"));
    // Slot 2 (A642) warns after 2 minutes, chosen with the keyboard:
    // off, 1 min, 2 min.
    auto* limit = Page().findChild<QComboBox*>(QStringLiteral("silence2"));
    QVERIFY(limit != nullptr);
    QTest::keyClick(limit, Qt::Key_Down);
    QTest::keyClick(limit, Qt::Key_Down);
    QCOMPARE(limit->currentText(), QString::fromUtf8("2 мин"));
    // Stored as eight comma-separated minutes, one per slot; slot 2 holds 2.
    QCOMPARE(QSettings().value("Delvarine Silence limits").toString(),
             QStringLiteral("0,2,0,0,0,0,0,0"));
    const QString title = frame->windowTitle();

    Page().OnStart();
    Send("P12345678\r\nP0A642AB12CD3456\r\n");
    QTRY_VERIFY(!Control<QLineEdit>(205)->text().isEmpty());
    // A642 falls silent; 1234 goes on.
    clock.Set({2026, 3, 1, 10, 16, 30, 0});
    Send("P12345678\r\n");
    QTRY_VERIFY(Control<QLineEdit>(207)->text().startsWith("10:16:30"));
    Page().CheckSilence();
    QVERIFY(!Page().SlotInAlarm(1));
    QCOMPARE(tones, 0);

    // 10:17:37.042 is 2 min 30 s after A642's line, past the limit. Slot 2, index 1, is marked.
    // The title gives whole minutes, while the notification and the news give minutes and seconds.
    clock.Set({2026, 3, 1, 10, 17, 37, 42});
    Page().CheckSilence();
    QVERIFY(Page().SlotInAlarm(1));
    QVERIFY(!Page().SlotInAlarm(0));
    QCOMPARE(frame->windowTitle(), title + QString::fromUtf8(" — передатчик A642 не слышен 2 мин"));
    QCOMPARE(notifications,
             QStringList{QString::fromUtf8("Передатчик A642 не слышен | Слот 2: нет приёма уже 2 "
                                           "мин 30 с. Проверьте передатчик и приёмник.")});
    QCOMPARE(tones, 1);
    QVERIFY(Page().SilenceNews().contains(QString::fromUtf8("A642 (слот 2) не слышен 2 мин 30 с")));
    // The boxes of the slot take the warning colour, the others do not.
    const QColor marked = Control<QPlainTextEdit>(224)->palette().color(QPalette::Base);
    QVERIFY(marked != Control<QPlainTextEdit>(222)->palette().color(QPalette::Base));
    QCOMPARE(Control<QLineEdit>(205)->palette().color(QPalette::Base), marked);

    // Once per silence: looking again says nothing new; the title counts on.
    clock.Set({2026, 3, 1, 10, 20, 8, 0});
    Page().CheckSilence();
    Page().OnSilenceSelected(0, 0);
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(tones, 1);
    QTRY_COMPARE(frame->windowTitle(),
                 title + QString::fromUtf8(" — передатчик A642 не слышен 5 мин"));

    // A642 is heard again at the clock's 10:20:08. The alarm ends, and the news gives the 5
    // minutes of silence.
    Send("P0A642AB12CD3456\r\n");
    QTRY_VERIFY(!Page().SlotInAlarm(1));
    QCOMPARE(frame->windowTitle(), title);
    QVERIFY(Page().SilenceNews().contains(
        QString::fromUtf8("A642 (слот 2) снова слышен после 5 мин тишины")));
    QVERIFY(Control<QPlainTextEdit>(224)->palette().color(QPalette::Base) != marked);
    QCOMPARE(notifications.size(), 1);

    // Silent again, then Stop: the mark goes with the run, and the log
    // holds receptions only.
    clock.Set({2026, 3, 1, 10, 30, 0, 0});
    Page().CheckSilence();
    QVERIFY(Page().SlotInAlarm(1));
    QCOMPARE(notifications.size(), 2);
    // While Stop's question is open nothing is read, and the status says so;
    // after it the news of the run is gone with it.
    QString statusWhileAsked;
    // The question now records the status at the moment Stop asks, and keeps the log.
    Page().askSaveFiles = [&] {
      statusWhileAsked = Page().StatusText();
      return true;
    };
    Page().OnStop();
    QVERIFY2(!statusWhileAsked.contains(QString::fromUtf8("— чтение")),
             qPrintable(statusWhileAsked));
    QVERIFY(Page().SilenceNews().isEmpty());
    QVERIFY(!Page().SlotInAlarm(1));
    QCOMPARE(frame->windowTitle(), title);
    const auto files = LogFiles(workDir.path() + "/run");
    QCOMPARE(files.size(), 1u);
    const std::string log = Logged(files[0]);
    // No silence news reached the log. It holds four receptions: two from the first send, one for
    // 1234 at 10:16:30, and A642's return.
    QVERIFY(log.find("A642 (") == std::string::npos);
    QCOMPARE(LoggedReceptions(log), 4);

    // The limit is kept for the next session.
    frame.reset();
    // A new frame reads the limits back from the settings: slot 2 keeps its 2 minutes, and slot 1
    // stays off.
    OpenFrame();
    QCOMPARE(Page().findChild<QComboBox*>(QStringLiteral("silence2"))->currentText(),
             QString::fromUtf8("2 мин"));
    QCOMPARE(Page().findChild<QComboBox*>(QStringLiteral("silence1"))->currentText(),
             QString::fromUtf8("выкл."));
  }

  void silenceLimitsFromABadSettingAreOff() {
    frame.reset();
    // Entry by entry, only 60 and 15 are taken. 7, x, -1, the empty fifth entry and the missing
    // seventh and eighth entries all come out as off.
    QSettings().setValue("Delvarine Silence limits", "7,x,60,-1,,15");
    OpenFrame();
    const QStringList expected = {"выкл.", "выкл.",  "60 мин", "выкл.",
                                  "выкл.", "15 мин", "выкл.",  "выкл."};
    for (int k = 0; k < kSlotCount; ++k) {
      QCOMPARE(Page().findChild<QComboBox*>(QStringLiteral("silence%1").arg(k + 1))->currentText(),
               QString::fromUtf8(expected[k].toUtf8()));
    }
  }

  void statusLineShowsTheDeviceItsStateTheLinesAndTheLog() {
    auto* status = Page().findChild<QLabel*>(QStringLiteral("statusLine"));
    QVERIFY(status != nullptr);
    // Before any Start the tooltip names the device path, COM1 and the stopped state.
    QCOMPARE(status->toolTip(), QString::fromUtf8("Устройство: ") + device +
                                    QString::fromUtf8(" (COM1) — остановлено"));
    Page().OnStart();
    const QString log = QString::fromStdString(Page().LogPath().string());
    Send("P12345678\r\nX junk\r\n");
    // With two lines read, the tooltip adds their count, the time of the last line and the full
    // path of the log.
    QTRY_COMPARE(status->toolTip(), QString::fromUtf8("Устройство: ") + device +
                                        QString::fromUtf8(" (COM1) — чтение   ·   строк: 2   ·   "
                                                          "последняя: 10:15:07   ·   журнал: ") +
                                        log);
    // The line goes: the state says since when.
    clock.Set({2026, 3, 1, 10, 15, 30, 0});
    ::close(master);
    ::close(slave);
    master = slave = -1;
    QTRY_VERIFY(status->toolTip().contains(QString::fromUtf8("нет связи с 10:15:30")));
    Page().OnStop();
    // After Stop the line count and the log path stay in the tooltip.
    QVERIFY(status->toolTip().contains(QString::fromUtf8("— остановлено   ·   строк: 2")));
    QVERIFY(status->toolTip().endsWith(log));
    // What is shown fits the line, a long path shortened in its middle.
    QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->width());
  }

  void graphPageFollowsTheRunningReading() {
    auto& graphic = static_cast<Graphic&>(frame->GraphPage());
    QStringList graphErrors;
    graphic.showError = [&](const QString& text) { graphErrors << text; };
    auto* live = graphic.findChild<QPushButton*>(QStringLiteral("liveButton"));
    QVERIFY(live != nullptr);
    // No reading yet: said, and nothing follows.
    QTest::mouseClick(live, Qt::LeftButton);
    QCOMPARE(graphErrors.size(), 1);
    QVERIFY(graphErrors[0].contains(QString::fromUtf8("Чтение ещё не начиналось")));
    QVERIFY(!graphic.FollowsReading());
    QVERIFY(!live->isChecked());

    Page().OnStart();
    Send("P12345678\r\nP12345679\r\n");
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345679"));
    auto* transmitter = graphic.findChild<QComboBox*>(QStringLiteral("241"));
    transmitter->setEditText(QStringLiteral("1234"));
    QTest::mouseClick(live, Qt::LeftButton);
    QVERIFY(graphic.FollowsReading());
    QVERIFY(live->isChecked());
    // The two lines for 1234 already read are taken in as soon as following begins.
    QCOMPARE(graphic.Model().Data().matchedLines, 2);
    QVERIFY(graphic.Drawing().Picture().drawn);

    // It follows as receptions arrive.
    clock.Set({2026, 3, 1, 10, 17, 0, 0});
    Send("P12345670\r\nP0A642AB12CD3456\r\n");
    QTRY_COMPARE(graphic.Model().Data().matchedLines, 3);
    QCOMPARE(graphic.Model().Data().transmitters.size(), 2u);

    // Stopped, the picture stays and its file draws the same.
    const std::filesystem::path path = Page().LogPath();
    Page().OnStop();
    // Waits until the writers finish, so the file loaded below holds every line.
    QVERIFY(Page().WaitForLogs(std::chrono::seconds(20)));
    const GraphData shown = graphic.Model().Data();
    GraphData loaded;
    std::string error;
    // Loading the finished log with the live view's request must give the same counts, total and
    // span as the picture built while following.
    QVERIFY(LoadLog(path, graphic.Live().Request(), loaded, error));
    QCOMPARE(shown.receptionCounts, loaded.receptionCounts);
    QCOMPARE(shown.receptionTotal, loaded.receptionTotal);
    QCOMPARE(shown.spanMinutes, loaded.spanMinutes);

    // Opening a file ends the following.
    graphic.chooseLogFile = [&](const QString&) { return QString::fromStdString(path.string()); };
    QTest::mouseClick(graphic.findChild<QPushButton*>(QStringLiteral("232")), Qt::LeftButton);
    QVERIFY(!graphic.FollowsReading());
    QVERIFY(!live->isChecked());
    QCOMPARE(graphic.Model().Data().receptionCounts, loaded.receptionCounts);
  }

  void liveGraphFieldAndDrawingNameTheSameTransmitter() {
    auto& graphic = static_cast<Graphic&>(frame->GraphPage());
    Page().OnStart();
#ifndef DELVARINE_UNDER_TSAN
    // Shown as a user sees it; the graph's image is converted on Qt Gui's own
    // pool threads, whose waits look like races to ThreadSanitizer.
    frame->show();
#endif
    frame->Tabs().setCurrentIndex(1);
    auto* transmitter = graphic.findChild<QComboBox*>(QStringLiteral("241"));
    // Typed by key clicks over a full selection, as a user types, so the field reads C115 before
    // following begins.
    transmitter->lineEdit()->selectAll();
    QTest::keyClicks(transmitter->lineEdit(), QStringLiteral("C115"));
    QTest::mouseClick(graphic.findChild<QPushButton*>(QStringLiteral("liveButton")),
                      Qt::LeftButton);
    QVERIFY(graphic.FollowsReading());
    // Transmitters come while it follows: the field keeps what was typed.
    Send("P12345678\r\n");
    // 1234 arrives, not C115; the list grows to one entry, but the typed text is not replaced.
    QTRY_COMPARE(graphic.Model().Data().transmitters.size(), 1u);
    QCOMPARE(transmitter->currentText(), QStringLiteral("C115"));
    clock.Set({2026, 3, 1, 10, 17, 0, 0});
    // The first four digits give the numbers, as P12345678 gives 1234, so these add 1155 and 7777,
    // three transmitters in all.
    Send("P11558888\r\nP77778888\r\n");
    QTRY_COMPARE(graphic.Model().Data().transmitters.size(), 3u);
    QCOMPARE(transmitter->currentText(), QStringLiteral("C115"));
    // The same transmitters with new counts.
    Send("P12345678\r\n");
    // A second 1234 line raises the first entry's count to 2 without changing the members.
    QTRY_COMPARE(graphic.Model().Data().transmitters[0].second, 2);
    QCOMPARE(transmitter->currentText(), QStringLiteral("C115"));
    QCOMPARE(graphic.Model().Data().transmitter, std::string("C115"));
    // Picking another from the list follows it: field and drawing agree.
    transmitter->setCurrentIndex(transmitter->findText(QStringLiteral("7777")));
    QTest::mouseClick(graphic.findChild<QPushButton*>(QStringLiteral("245")), Qt::LeftButton);
    QTRY_COMPARE(graphic.Model().Data().transmitter, std::string("7777"));
    QCOMPARE(transmitter->currentText(), QStringLiteral("7777"));
    Page().OnStop();
  }

  void closingWhileReadingAsksNothingAndKeepsTheLogWithEnd() {
    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    Page().OnStart();
    Send("P12345678\r\n");
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345678"));
    // Closing while reading ends the run without the save question, and the log is kept whole,
    // with End.
    frame->close();
    QCOMPARE(questions, 0);
    QVERIFY(!Page().IsReading());
    ExpectOneKeptLogOfOneReception();
  }

  void statusNamesNoLogThatNoDeleted() {
    Page().OnStart();
    Send("P12345678\r\n");
    QTRY_VERIFY(Page().StatusText().contains(QString::fromUtf8("строк: 1")));
    QVERIFY(Page().StatusText().contains(QString::fromUtf8("журнал: ")));
    answer = false;
    Page().OnStop();
    // The wait runs only when a log file is still there, so that the status is read after the
    // writers have finished.
    QVERIFY(LogFiles(workDir.path() + "/run").empty() ||
            Page().WaitForLogs(std::chrono::seconds(20)));
    QVERIFY2(!Page().StatusText().contains(QString::fromUtf8("журнал: ")),
             qPrintable(Page().StatusText()));
    QVERIFY(Page().StatusText().contains(QString::fromUtf8("журнал удалён")));
  }

  void keyboardGoesInReadingOrderSwitchesPagesAndStops() {
#ifdef DELVARINE_UNDER_TSAN
    QSKIP("the shown graph page paints on Qt Gui's pool threads, unseen by ThreadSanitizer");
#endif
    // The window must be active for key events and the focus chain to behave as for a user.
    frame->show();
    QApplication::setActiveWindow(frame.get());
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    // Tab stops from the device on: start, stop, the slot numbers 1..8, the
    // window selectors; no read-only box among them.
    QList<QWidget*> stops;
    // Starting at the port box, ten stops are taken. Each step walks the focus chain past widgets
    // that take no Tab focus, are hidden or are disabled, the ones Tab itself passes over.
    QWidget* at = Control<QComboBox>(204);
    for (int i = 0; i < 10; ++i) {
      stops << at;
      do {
        at = at->nextInFocusChain();
      } while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisibleTo(frame.get()) ||
               !at->isEnabled());
    }
    // Stop is disabled between runs, so it is passed over.
    const QList<int> expected = {204, 201, 210, 208, 209, 215, 216, 217, 219, 221};
    QList<int> ids;
    // Controls carry their ids as object names, so toInt turns each stop back into its id.
    for (QWidget* widget : stops) ids << widget->objectName().toInt();
    QCOMPARE(ids, expected);
    // The read-only boxes take no Tab focus at all.
    for (int id : {203, 205, 207, 222, 224}) {
      QVERIFY2(!(Control<QWidget>(id)->focusPolicy() & Qt::TabFocus),
               qPrintable(QString::number(id)));
    }
    // Ctrl+Tab and Ctrl+PgUp switch the pages.
    QTest::keyClick(frame.get(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(frame->Tabs().currentIndex(), 1);
    QTest::keyClick(frame.get(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(frame->Tabs().currentIndex(), 0);
    // The stop key, named in Stop's tooltip, ends a reading; Escape does not.
    Page().OnStart();
    QTest::keyClick(frame.get(), Qt::Key_Escape);
    QVERIFY(Page().IsReading());
    QVERIFY(Control<QPushButton>(202)->toolTip().contains(QStringLiteral("F2")));
    // F2 with Ctrl held ends the reading, and focus then lands on the start button, 201.
    QTest::keyClick(frame.get(), Qt::Key_F2, Qt::ControlModifier);
    QVERIFY(!Page().IsReading());
    QCOMPARE(QApplication::focusWidget(), Control<QWidget>(201));
  }

  void windowFitsSmallScreensAndGivesALargerOneToTheBoxes() {
#ifdef DELVARINE_UNDER_TSAN
    QSKIP("the shown window paints on Qt Gui's pool threads, unseen by ThreadSanitizer");
#endif
    frame->show();
    auto* scroll = frame->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    QVERIFY(scroll != nullptr);
    // At its natural size everything shows, without scroll bars.
    frame->resize(dialogunits::X(658), dialogunits::Y(484));
    QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible() &&
                !scroll->verticalScrollBar()->isVisible());
    auto* monitor = Control<QPlainTextEdit>(203);
    auto* status = Page().findChild<QLabel*>(QStringLiteral("statusLine"));
    // Positions and heights at the natural size, for comparison after growing.
    const QRect monitorAt = monitor->geometry();
    const QRect statusAt = status->geometry();
    const int columnHeight = Control<QPlainTextEdit>(224)->height();
    // Smaller, as on a 1024x700 screen: the page scrolls to its last line.
    frame->resize(1000, 620);
    QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
    // After scrolling to it, some part of the status line must be on screen.
    scroll->ensureWidgetVisible(status);
    QVERIFY(status->visibleRegion().boundingRect().height() > 0);
    // Larger: the monitor and the column boxes take the height, the rows
    // under them move down, nothing is cut.
    frame->resize(dialogunits::X(658) + 300, dialogunits::Y(484) + 200);
    QTRY_COMPARE(monitor->height(), monitorAt.height() + 200);
    QCOMPARE(status->y(), statusAt.y() + 200);
    QCOMPARE(Control<QPlainTextEdit>(224)->height(), columnHeight + 200);
    // Grown, the page needs no scroll bar again.
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
  }

  void saveQuestionDeletesOnlyOnAnExplicitNo() {
    // Enter, Escape and the box's close button keep the log; "Нет" alone deletes it.
    const auto answerTo = [this](const std::function<void(QMessageBox&)>& act) {
      std::unique_ptr<QMessageBox> box = DataReceiving::MakeSaveFilesQuestion(&Page());
      box->open();
      act(*box);
      const bool answered = QTest::qWaitFor([&] { return !box->isVisible(); }, 10000);
      return answered && box->clickedButton() != box->button(QMessageBox::No);
    };
    QVERIFY(answerTo([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }));
    QVERIFY(answerTo([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }));
    // Closing the box through its window also counts as keeping the log.
    QVERIFY(answerTo([](QMessageBox& box) { box.close(); }));
    QVERIFY(!answerTo([](QMessageBox& box) { box.button(QMessageBox::No)->click(); }));
    std::unique_ptr<QMessageBox> box = DataReceiving::MakeSaveFilesQuestion(&Page());
    // The buttons carry the users' words for Yes and No.
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QString::fromUtf8("Да"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QString::fromUtf8("Нет"));
  }

  void endSignalWhileADialogIsOpenKeepsTheLogAndCloses() {
    // The real question at Stop, and a file dialog: neither waits for a person.
    for (const bool atTheQuestion : {true, false}) {
      frame.reset();
      // Everything in the run folder goes, so only this round's log is found at the end.
      for (const auto& file : std::filesystem::directory_iterator("."))
        std::filesystem::remove_all(file);
      OpenFrame();
      // The handler ends the frame when one of the end signals arrives; it lives for one round of
      // the loop.
      const EndSignals endSignals([this](int) { frame->EndOnSignal(); });
      bool closed = false;
      // Set when the frame finishes, which is how the end shows.
      connect(frame.get(), &QDialog::finished, [&] { closed = true; });
      Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
      // The real question, run with exec. SIGHUP is raised on the first turn of the event loop
      // inside exec, so it arrives while the nested loop waits for an answer.
      Page().askSaveFiles = [this] {
        std::unique_ptr<QMessageBox> box = DataReceiving::MakeSaveFilesQuestion(&Page());
        QTimer::singleShot(0, [] { ::raise(SIGHUP); });
        box->exec();
        return box->clickedButton() != box->button(QMessageBox::No);
      };
      Page().OnStart();
      Send("P12345678\r\n");
      QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345678"));
      if (atTheQuestion) {
        Page().OnStop();
      } else {
#ifdef DELVARINE_UNDER_TSAN
        // A file dialog reads folders on Qt's own pool threads, whose waits in
        // the uninstrumented library look like races to ThreadSanitizer.
        QDialog dialog(frame.get());
#else
        // The same for a file dialog: the signal comes while its own nested loop runs.
        QFileDialog dialog(frame.get());
#endif
        QTimer::singleShot(0, [] { ::raise(SIGHUP); });
        dialog.exec();
      }
      // The signal must end the nested loop and close the frame, keeping the log with its one
      // reception.
      QTRY_VERIFY(closed);
      QVERIFY(!Page().IsReading());
      ExpectOneKeptLogOfOneReception();
    }
  }

  void stopReturnsAtOnceOnAStalledDiskAndSaysTheLogIsStillWritten() {
    // The page writes its logs through kStalledCalls, and StalledDisk is held from before Start.
    Page().SetLogCalls(&kStalledCalls);
    StalledDisk::Set(true);
    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    Page().OnStart();
    Send("P12345678\r\n");
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345678"));
    // Stop is called only once a writer is held, so it meets a write that does not return.
    QVERIFY(StalledDisk::WaitForAWriter());
    Page().OnStop();
    QVERIFY(!Page().IsReading());
    // Stop came back with one notice instead of waiting for the held write.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].startsWith(QString::fromUtf8("Журнал ещё записывается")),
             qPrintable(notices[0]));
    // Released only after Stop returned; Logged then waits for the writers, which finish the file
    // with End.
    StalledDisk::Set(false);
    const auto files = LogFiles(workDir.path() + "/run");
    QCOMPARE(files.size(), 1u);
    QVERIFY(Logged(files[0]).starts_with("Start\r\n10 : 15 : 07 : 042 P 1234  5 678\nEnd\r\n"));
  }

  void startOnAFolderThatDoesNotAnswerIsRefusedWithoutHoldingTheWindow() {
    Page().SetLogCalls(&kHungStoreCalls);
    StalledDisk::Set(true);
    // Files the held store has made so far; a rise later shows that the held creation did
    // complete.
    const int createdBefore = StalledDisk::Created();
    Page().OnStart();
    QVERIFY(!Page().IsReading());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QString::fromUtf8("Папка журналов не отвечает")),
             qPrintable(errors[0]));
    // The store answers at last: the file it made for nobody goes again.
    StalledDisk::Set(false);
    // Once released, the store makes its file, and the file is removed again, since no reading
    // uses it.
    QTRY_VERIFY(StalledDisk::Created() > createdBefore &&
                LogFiles(workDir.path() + "/run").empty());
  }

  void lostLineTitleClearsAtStopAndAtTheNextStart() {
    const std::filesystem::path link = workDir.path().toStdString() + "/ttyGone";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(device.toStdString(), link);
    Page().UseDevice(link.string());
    const QString title = frame->windowTitle();
    Page().OnStart();
    std::filesystem::remove(link);
    ::close(master);
    ::close(slave);
    master = slave = -1;
    QTRY_COMPARE(frame->windowTitle(),
                 title + QString::fromUtf8(" — нет связи: ") + QString::fromStdString(link));
    // Stop clears the lost-line note at once.
    Page().OnStop();
    QCOMPARE(frame->windowTitle(), title);
    // A new reading on a line that is there: nothing of the old loss stays.
    char name[256] = {};
    QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // A fresh pseudo-terminal, given by its path.
    Page().UseDevice(name);
    Page().OnStart();
    QVERIFY(Page().IsReading());
    QCOMPARE(frame->windowTitle(), title);
    Page().OnStop();
  }

  void deletedLogIsToldInTheTitleAndEveryLineIsKept() {
    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    const QString title = frame->windowTitle();
    Page().OnStart();
    Send("P12345678\r\n");
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345678"));
    const auto files = LogFiles(workDir.path() + "/run");
    QCOMPARE(files.size(), 1u);
    // The file is removed while the reading goes on; the next line shows that the page notices.
    std::filesystem::remove(files[0]);
    Send("P12341111\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(
        frame->windowTitle().startsWith(title + QString::fromUtf8(" — журнал")), 10000);
    // The notice comes once and names the removed file.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(QString::fromStdString(files[0].string())),
             qPrintable(notices[0]));
    Page().OnStop();
    QCOMPARE(frame->windowTitle(), title);
    // After Stop the file is back at the same path with both lines, the one from before the
    // removal and the one from after it.
    const std::string log = Logged(files[0]);
    QVERIFY2(log.starts_with("Start\r\n10 : 15 : 07 : 042 P 1234  5 678\n"
                             "10 : 15 : 07 : 042 P 1234  1 111\nEnd\r\n"),
             log.c_str());
  }

  void endSignalFinishesTheLogAsAStopKeepingItAndCloses() {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
      frame.reset();
      for (const auto& file : std::filesystem::directory_iterator("."))
        std::filesystem::remove_all(file);
      questions = 0;
      OpenFrame();
      const EndSignals endSignals([this](int) { frame->EndOnSignal(); });
      bool closed = false;
      connect(frame.get(), &QDialog::finished, [&] { closed = true; });
      Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
      Page().OnStart();
      Send("P12345678\r\n");
      QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345678"));
      // raise sends the signal to this process. The frame closes without the save question, and
      // tx.txt is still written at close.
      QCOMPARE(::raise(number), 0);
      QTRY_VERIFY(closed);
      QVERIFY(!Page().IsReading());
      QCOMPARE(questions, 0);
      ExpectOneKeptLogOfOneReception();
      QVERIFY(QFile::exists(workDir.path() + "/run/tx.txt"));
    }
  }

  void numbersTypedBeforeTheFirstStartAreKeptInANewFolder() {
    // A fresh home: the log folder is made at the first Start only.
    frame.reset();
    const QString fresh = workDir.path() + "/run/fresh/Delvarine";
    QSettings().setValue(QStringLiteral("Delvarine Log folder"), fresh);
    OpenFrame();
    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    Control<QLineEdit>(208)->setText(QStringLiteral("A642"));
    // Closed with no Start: the folder does not exist yet and must be made for tx.txt, without an
    // error.
    frame->close();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n")));
    QCOMPARE(ReadFile(fresh.toStdString() + "/tx.txt"), std::string("1234\r\nA642\r\n"));
  }

  void transmitterListIsReadAtStartAndWrittenAtClose() {
    frame.reset();
    std::ofstream("tx.txt", std::ios::binary) << "A642\r\nC115\r\n";
    OpenFrame();
    QCOMPARE(Control<QLineEdit>(210)->text(), QStringLiteral("A642"));
    QCOMPARE(Control<QLineEdit>(208)->text(), QStringLiteral("C115"));
    QVERIFY(Control<QLineEdit>(209)->text().isEmpty());
    Control<QLineEdit>(208)->clear();
    Control<QLineEdit>(209)->setText(QStringLiteral("333"));
    Control<QLineEdit>(215)->setText(QStringLiteral("C1155"));
    // A change of directory after start-up does not move the file.
    QDir::setCurrent(workDir.path());
    frame->close();
    // Saved as A642 then C115, although the field that first held C115 was cleared; 333 is not
    // saved.
    QCOMPARE(ReadFile(workDir.path().toStdString() + "/run/tx.txt"),
             std::string("A642\r\nC115\r\n"));
    QVERIFY(!QFile::exists(workDir.path() + "/tx.txt"));
  }

  void deviceBehindAByIdLinkIsListedChosenReadAndRemembered() {
    const std::string name = "usb-Delvarine_Test_Receiver_0001-if00-port0";
    const std::filesystem::path link =
        workDir.path().toStdString() + "/machine/dev/serial/by-id/" + name;
    auto* ports = Control<QComboBox>(204);
    // COMn shows the device it stands for in the open list.
    QCOMPARE(ports->count(), 4);
    // The first item's UserRole + 2 data holds the device that COM1 maps to.
    QCOMPARE(ports->itemData(0, Qt::UserRole + 2).toString(), device);

    // Plugged in after start-up: there as soon as the list opens.
    std::filesystem::create_symlink(device.toStdString(), link);
    // A link added after start-up shows as a fifth item once the popup opens, so the list is
    // rebuilt on opening.
    ports->showPopup();
    QCOMPARE(ports->count(), 5);
    QCOMPARE(ports->itemText(4), QString::fromStdString(name));
    ports->hidePopup();
    ports->setCurrentIndex(4);
    QCOMPARE(Page().ChosenDevice(), link.string());
    // ComPort gives 0 for a choice that is none of the COM items.
    QCOMPARE(Page().ComPort(), 0);
    // Too long for the box: shown shortened, whole in the tooltip.
    QCOMPARE(ports->toolTip(), QString::fromStdString(name));
    // The link's path is stored under its own key, beside the COM number.
    QCOMPARE(QSettings().value("Delvarine Device").toString(), QString::fromStdString(link));

    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    Page().OnStart();
    QVERIFY(Page().IsReading());
    Send("P12345678\r\n");
    QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345678"));
    Page().OnStop();
    ExpectOneKeptLogOfOneReception();

    // The choice survives a restart.
    frame.reset();
    OpenFrame();
    QCOMPARE(Control<QComboBox>(204)->currentText(), QString::fromStdString(name));
    QCOMPARE(Page().ChosenDevice(), link.string());

    // Unplugged: still the choice, marked missing, and Start says so.
    std::filesystem::remove(link);
    frame.reset();
    OpenFrame();
    // Unplugged, the remembered choice stays, with the disconnected mark after its name.
    QCOMPARE(Control<QComboBox>(204)->currentText(),
             QString::fromStdString(name) + QString::fromUtf8(" (отключено)"));
    Page().OnStart();
    QVERIFY(!Page().IsReading());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(
                 QString::fromUtf8("Соединение не может быть установлено: устройство не найдено.")),
             qPrintable(errors[0]));
    QVERIFY2(errors[0].contains(QString::fromStdString(link)), qPrintable(errors[0]));

    // Back to COM1, which the settings map to the receiver.
    Control<QComboBox>(204)->setCurrentIndex(0);
    // Back on COM1, the remembered device is cleared from the settings.
    QCOMPARE(Page().ChosenDevice(), device.toStdString());
    QCOMPARE(QSettings().value("Delvarine Device").toString(), QString());
  }

  void deviceGivenForOneRunIsReadButNotRemembered() {
    frame.reset();
    QSettings().setValue(QStringLiteral("Devices/COM1"), workDir.path() + "/no-such-tty");
    OpenFrame();
    // Given for this run only; the combo shows its path, and after a restart the stored missing
    // path is chosen again.
    Page().UseDevice(device.toStdString());
    // Not one of the listed devices, but there: shown by its path, not as missing.
    QCOMPARE(Control<QComboBox>(204)->currentText(), device);
    Page().OnStart();
    QVERIFY(Page().IsReading());
    Page().OnStop();
    QCOMPARE(QSettings().value("Delvarine Device").toString(), QString());
    frame.reset();
    OpenFrame();
    QCOMPARE(Page().ChosenDevice(), (workDir.path() + "/no-such-tty").toStdString());
  }

  void filesGoToTheLogFolderWhereverTheProgramStarts() {
    const QString home = workDir.path() + "/home";
    const QByteArray savedHome = qgetenv("HOME");
    // HOME points into the temporary folder, so the documents location resolves there. The old
    // value is restored at the end.
    qputenv("HOME", home.toLocal8Bit());
    // Started once from home and once from the root, so the files must not follow the current
    // directory.
    for (const QString& start : {home, QStringLiteral("/")}) {
      frame.reset();
      QSettings().remove(QStringLiteral("Delvarine Log folder"));
      QDir().mkpath(home);
      QVERIFY(QDir::setCurrent(start));
      OpenFrame();
      // The default: Delvarine in the documents folder, made at the first Start.
      const QString folder =
          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Delvarine";
      QVERIFY2(folder.startsWith(home), qPrintable(folder));
      QCOMPARE(Page().LogFolderPath(), folder);
      Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
      Page().OnStart();
      QVERIFY2(Page().IsReading(), qPrintable(errors.join('|')));
      Send("P12345678\r\n");
      QTRY_VERIFY(Control<QPlainTextEdit>(203)->toPlainText().contains("P12345678"));
      Page().OnStop();
      frame->close();
      QCOMPARE(LogFiles(folder).size(), 1u);
      // tx.txt beside the logs.
      QCOMPARE(ReadFile(folder.toStdString() + "/tx.txt"), std::string("1234\r\n"));
      QVERIFY(!QFile::exists(start + "/tx.txt"));
      // Removed, so the second round again starts with no folder.
      std::filesystem::remove_all(folder.toStdString());
    }
    qputenv("HOME", savedHome);
    QVERIFY(QDir::setCurrent(workDir.path() + "/run"));
  }

  void logFolderIsChosenShownAndKeptWithItsTransmitterList() {
    const QString other = workDir.path() + "/run/other";
    QDir().mkpath(other);
    std::ofstream((other + "/tx.txt").toStdString()) << "C115\r\n";
    // Both hooks replace the folder dialog and the file manager; the chooser returns other, and
    // opening only records its folder.
    Page().chooseFolder = [&](const QString&) { return other; };
    QString opened;
    Page().openFolder = [&](const QString& folder) {
      opened = folder;
      return true;
    };
    Page().OnChooseLogFolder();
    QCOMPARE(Page().LogFolderPath(), other);
    // The list kept there is the one followed.
    QCOMPARE(Control<QLineEdit>(210)->text(), QStringLiteral("C115"));
    QCOMPARE(QSettings().value("Delvarine Log folder").toString(), other);
    Page().OnOpenLogFolder();
    QCOMPARE(opened, other);
    // Cancelled: nothing changes.
    Page().chooseFolder = [](const QString&) { return QString(); };
    Page().OnChooseLogFolder();
    QCOMPARE(Page().LogFolderPath(), other);
    frame.reset();
    OpenFrame();
    QCOMPARE(Page().LogFolderPath(), other);
  }

  void portSettingSurvivesARestart() {
    // It reads 1 right after init cleared the settings, so making the frame stored the default.
    QCOMPARE(QSettings().value("Delvarine Com-port").toInt(), 1);
    Control<QComboBox>(204)->setCurrentIndex(2);
    // Ports count from 1 at index 0, so index 2 is COM3.
    QCOMPARE(Page().ComPort(), 3);
    QCOMPARE(QSettings().value("Delvarine Com-port").toInt(), 3);
    frame.reset();
    OpenFrame();
    QCOMPARE(Control<QComboBox>(204)->currentIndex(), 2);
    QCOMPARE(Page().ComPort(), 3);

    // A value that cannot be a port falls back to COM1.
    frame.reset();
    // 9 lies outside COM1 to COM4.
    QSettings().setValue("Delvarine Com-port", 9);
    OpenFrame();
    QCOMPARE(Control<QComboBox>(204)->currentText(), QStringLiteral("COM1"));
    QCOMPARE(Page().ComPort(), 1);
  }

  void printoutShowsHeadingNumbersAndTimes() {
#ifdef DELVARINE_UNDER_TSAN
    QSKIP("fork() fails under this ThreadSanitizer");
#endif
    // pdftotext turns the PDF into text for the checks; without it the test is skipped.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is missing");
    Control<QLineEdit>(210)->setText(QStringLiteral("1234"));
    Page().OnStart();
    Send("P12345678\r\n");
    QTRY_VERIFY(!Control<QPlainTextEdit>(222)->toPlainText().isEmpty());
    Page().OnStop();
    const QString pdf = workDir.path() + "/slots.pdf";
    // Replaces the print dialog and prints to a PDF file instead.
    Page().choosePrinter = [&](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      return true;
    };
    QTest::mouseClick(Control<QPushButton>(223), Qt::LeftButton);
    QProcess text;
    // -layout keeps the columns in place, and "-" writes the text to standard output.
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(QString::fromUtf8("Интервал: 1 сек.")), qPrintable(printed));
    QVERIFY(printed.contains("1234"));
    QVERIFY(printed.contains("10:15:07"));
    QVERIFY(printed.contains("00:00:00"));
    QVERIFY(printed.contains("60"));
  }
};

// Creates the QApplication that the widgets need and runs each private slot as a test, with init
// before and cleanup after each one.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
