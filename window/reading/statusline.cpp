/*
 * Keeps the facts of a reading run and turns them into the status label's text. RunStarted resets
 * the count, times and log for a new run; Received, LineLost, LineBack and the log calls update
 * them as events come in. Text composes the full line from those facts and the caller's device and
 * state, and Show puts it on the label.
 */
#include "statusline.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>

#include "pathnames.h"
#include "textformat.h"

namespace {

QString ClockText(const LocalTime& time) {
  return QString::fromStdString(FormatClock(TimeOfDayOf(time)));
}

}  // namespace

void StatusLine::RunStarted(const std::filesystem::path& log) {
  lines = 0;
  lastLineAt.reset();
  lostSince.reset();
  logPath = log;
  logDeleted = false;
}

void StatusLine::Received(const LocalTime& time) {
  ++lines;
  lastLineAt = time;
}

void StatusLine::LogDeleted() {
  logPath.clear();
  logDeleted = true;
}

// Stopped and ending take precedence over a lost line, and the lost time shows only while reading.
QString StatusLine::Text(const std::string& device, int comPort, State state) const {
  QString stateText;
  if (state == State::kStopped) {
    stateText = QString::fromUtf8("остановлено");
  } else if (state == State::kEnding) {
    stateText = QString::fromUtf8("завершение чтения");
  } else if (lostSince) {
    stateText = QString::fromUtf8("нет связи с ") + ClockText(*lostSince);
  } else {
    stateText = QString::fromUtf8("чтение");
  }
  QString text = QString::fromUtf8("Устройство: ") +
                 (device.empty() ? QString::fromUtf8("не выбрано") : pathnames::FromText(device)) +
                 (comPort > 0 ? QStringLiteral(" (COM%1)").arg(comPort) : QString()) +
                 QString::fromUtf8(" — ") + stateText;
  // With no log and no deleted one, only the device and state are shown, with no count.
  if (logPath.empty() && !logDeleted) return text;
  text += QString::fromUtf8("   ·   строк: %1").arg(lines);
  if (lastLineAt) text += QString::fromUtf8("   ·   последняя: ") + ClockText(*lastLineAt);
  text += logDeleted ? QString::fromUtf8("   ·   журнал удалён")
                     : QString::fromUtf8("   ·   журнал: ") + pathnames::FromPath(logPath);
  return text;
}

void StatusLine::Show(const QString& text, bool force) {
  // The tooltip holds the last full text, so an unchanged text skips the elision work.
  if (!force && label->toolTip() == text) return;
  label->setToolTip(text);
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
}
