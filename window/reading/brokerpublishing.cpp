/*
 * Runs MQTT publishing for the reading page: the broker choice is loaded from and stored to the
 * settings, checked, and turned by Prepare into link options and a Publisher for the coming run.
 * While a run's publisher is current, the ReceptionListener overrides and LineStateChanged pass
 * the session's calls on to it. RunFinished moves it to the finishing list, and the next Prepare
 * drops those that report finished. Publisher news arrives on the publisher's thread and is queued
 * to this object's thread, where Show turns it into title and status notes. SetNotes emits
 * NotesChanged only when one of the two changed.
 */
#include "brokerpublishing.h"

#include <QMetaObject>
#include <QSettings>

#include "brokeroptions.h"
#include "credentials.h"
#include "pathnames.h"
#include "processinfo.h"

namespace {

// Load and Store use the same four keys, so renaming one here loses the value already stored under
// the old name.
constexpr char kAddressKey[] = "Publishing/Address";
constexpr char kStationKey[] = "Publishing/Station";
constexpr char kCredentialsKey[] = "Publishing/Credentials file";
constexpr char kCaKey[] = "Publishing/CA file";
// What the broker gets after Stop for the lines it has not taken.
constexpr std::chrono::milliseconds kFinishGrace{5000};
// How long closing the window waits for that, at most.
constexpr std::chrono::milliseconds kCloseWait{2000};

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

BrokerPublishing::BrokerPublishing(const Clock& sessionClock, QObject* parent)
    : QObject(parent), clock(sessionClock) {}

BrokerPublishing::~BrokerPublishing() {
  // The window is gone by now: the last run's status and lines get a moment
  // to reach the broker, so that a closed window reads "stopped", not the
  // Last Will's "offline".
  const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
  // All finishing publishers share one deadline, so closing waits kCloseWait at most in total: if
  // the first takes 1500 ms, the second gets 500 ms and any later one gets 0.
  for (const auto& publisher : finishing) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Once the deadline has passed, the wait is clamped to zero rather than given a negative
    // duration.
    publisher->WaitFinished(std::max(left, std::chrono::milliseconds(0)));
  }
}

void BrokerPublishing::Load(QSettings* settings) {
  // With no settings object, the current choice stays as it was.
  if (settings == nullptr) return;
  choice.address = settings->value(QLatin1String(kAddressKey)).toString();
  choice.station = settings->value(QLatin1String(kStationKey)).toString();
  choice.credentialsFile = settings->value(QLatin1String(kCredentialsKey)).toString();
  choice.caFile = settings->value(QLatin1String(kCaKey)).toString();
}

void BrokerPublishing::Store(QSettings& settings) const {
  settings.setValue(QLatin1String(kAddressKey), choice.address);
  settings.setValue(QLatin1String(kStationKey), choice.station);
  settings.setValue(QLatin1String(kCredentialsKey), choice.credentialsFile);
  settings.setValue(QLatin1String(kCaKey), choice.caFile);
}

QString BrokerPublishing::Check(const Choice& checked) {
  // A blank address means no publishing, which is a usable choice, so nothing else is checked.
  // Otherwise the first failure wins, in this order: link availability, address form, station
  // name.
  if (checked.address.trimmed().isEmpty()) return {};
  std::string why;
  if (!BrokerLinkAvailable(why)) {
    return QString::fromUtf8(
        "В этой версии программы нет публикации в MQTT: она есть в версии "
        "для Linux.");
  }
  std::string problem;
  if (!ParseBrokerAddress(checked.address.trimmed().toStdString(), problem)) {
    return QString::fromUtf8(
        "Адрес брокера записывается как mqtt://УЗЕЛ[:ПОРТ]/ПРЕФИКС или "
        "mqtts://УЗЕЛ[:ПОРТ]/ПРЕФИКС, без пароля: пароль хранится в файле "
        "с именем и паролем.");
  }
  // An empty station is not checked here.
  if (!checked.station.isEmpty() && !CheckStationName(checked.station.toStdString(), problem)) {
    return QString::fromUtf8(
        "Имя станции не может содержать «/», «+», «#» и управляющие "
        "символы.");
  }
  return {};
}

QString BrokerPublishing::Prepare(const std::string& device,
                                  const TransmitterStates::Followed& followed) {
  // Publishers from earlier runs that have handed everything over are freed here; the rest keep
  // finishing.
  std::erase_if(finishing, [](const auto& publisher) { return publisher->IsFinished(); });
  current.reset();
  // Both notes are cleared first, so a blank address leaves the title and the status line empty
  // for this run.
  SetNotes({}, {});
  if (choice.address.trimmed().isEmpty()) return {};
  const QString checked = Check(choice);
  std::string problem;
  BrokerOptions options;
  options.address = choice.address.trimmed().toStdString();
  options.credentialsFile = pathnames::ToText(choice.credentialsFile);
  options.caFile = pathnames::ToText(choice.caFile);
  options.station = choice.station.toStdString();
  std::optional<BrokerLink::Options> link;
  std::optional<std::string> station;
  // Link options are built only when Check passed, and the station only when the link options
  // succeeded, so `problem` holds the text of the first step that failed.
  if (checked.isEmpty()) {
    link = LinkOptionsOf(options, problem);
    if (link) station = StationOf(options, problem);
  }
  // Both notes say nothing is published, and the returned text starts by saying the reading goes
  // on; the page shows it as a notice and starts the run anyway.
  const auto refuse = [&](const QString& text) {
    SetNotes(QString::fromUtf8("MQTT: не публикуется"), QString::fromUtf8("MQTT: не публикуется"));
    return QString::fromUtf8("Чтение идёт, но в MQTT ничего не публикуется.\n\n") + text;
  };
  if (!checked.isEmpty()) return refuse(checked);
  if (!link || !station) return refuse(Text(problem));
  // Set before Begin, because Show's texts name this address.
  broker = Text(link->address.Text());
  current = std::make_unique<Publisher>(clock, PublishSettingsOf(*link, *station, device, followed),
                                        MakeBrokerLink(), static_cast<PublisherEvents&>(*this));
  // A publisher that cannot begin is dropped, so the listener calls for this run find no current
  // publisher and do nothing.
  if (!current->Begin(problem)) {
    current.reset();
    return refuse(Text(problem));
  }
  SetNotes(QString::fromUtf8("MQTT: соединение…"),
           QString::fromUtf8("MQTT: соединение с ") + broker);
  return {};
}

void BrokerPublishing::LineStateChanged(bool lost) {
  if (!current) return;
  if (lost) {
    current->LineLost();
  } else {
    current->LineBack();
  }
}

void BrokerPublishing::RunFinished() {
  if (!current) return;
  // The grace period lets the publisher keep handing over its last lines while it waits in
  // `finishing`.
  current->Finish(kFinishGrace);
  finishing.push_back(std::move(current));
}

void BrokerPublishing::RunStarted(const std::filesystem::path& logPath, std::int64_t elapsedMs) {
  if (current) current->RunStarted(logPath, elapsedMs);
}

void BrokerPublishing::Received(const Reception& line) {
  if (current) current->Received(line);
}

void BrokerPublishing::LogMoved(const std::filesystem::path& newPath) {
  if (current) current->LogMoved(newPath);
}

void BrokerPublishing::RunEnded() {
  if (current) current->RunEnded();
}

void BrokerPublishing::PublishingChanged(const PublishingNews& news) {
  // Dropped with this object: the publishers end before it does.
  QMetaObject::invokeMethod(
      this, [this, news] { Show(news); }, Qt::QueuedConnection);
}

void BrokerPublishing::Show(const PublishingNews& news) {
  const QString lines = QString::number(news.lines);
  switch (news.kind) {
    case PublishingNews::Kind::kConnected:
    case PublishingNews::Kind::kCaughtUp:
      SetNotes({}, QString::fromUtf8("MQTT: публикуется на ") + broker);
      break;
    case PublishingNews::Kind::kReconnected:
      // A reconnect with nothing to catch up reads like a fresh connection; otherwise the count is
      // shown, e.g. "12" lines still to publish.
      SetNotes({},
               news.lines == 0
                   ? QString::fromUtf8("MQTT: публикуется на ") + broker
                   : QString::fromUtf8("MQTT: брокер снова доступен, догоняются строки: ") + lines);
      break;
    case PublishingNews::Kind::kDown:
      SetNotes(QString::fromUtf8("MQTT: нет связи с брокером"),
               QString::fromUtf8("MQTT: нет связи с брокером; строки сохраняются в журнале и "
                                 "будут опубликованы"));
      break;
    case PublishingNews::Kind::kRefused:
      SetNotes(QString::fromUtf8("MQTT: брокер отклонил имя или пароль"),
               QString::fromUtf8("MQTT: брокер отклонил имя или пароль; проверьте файл с "
                                 "именем и паролем в настройках MQTT"));
      break;
    case PublishingNews::Kind::kSpoolFailed:
      SetNotes(QString::fromUtf8("MQTT: журнал не читается"),
               QString::fromUtf8("MQTT: пропущенные строки не читаются из журнала (") +
                   Text(news.reason) + QStringLiteral(")"));
      break;
    case PublishingNews::Kind::kFinished:
      // When every line was published, both notes are cleared; otherwise only the status line
      // keeps the unpublished count.
      if (news.lines == 0) {
        SetNotes({}, {});
      } else {
        SetNotes({}, QString::fromUtf8("MQTT: не опубликовано строк: ") + lines +
                         QString::fromUtf8(" (они есть в журнале)"));
      }
      break;
  }
}

void BrokerPublishing::SetNotes(const QString& title, const QString& status) {
  // Repeated news with the same texts, such as kCaughtUp after kConnected, emits nothing, so the
  // status line is not shown again.
  if (title == titleNote && status == statusNote) return;
  titleNote = title;
  statusNote = status;
  emit NotesChanged();
}
