#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "publisher.h"
#include "receptionlistener.h"

class QSettings;

// The reading page's publishing to an MQTT broker: the user's choice, kept
// in the settings, a publisher for each run behind the session's listener
// interface, and what the title and the status line say of it. Nothing is
// published while no broker address is set.
class BrokerPublishing : public QObject, public ReceptionListener, private PublisherEvents {
  Q_OBJECT

 public:
  struct Choice {
    QString address;  // mqtt://HOST[:PORT]/PREFIX; empty: no publishing
    QString station;  // empty: the host name
    QString credentialsFile;
    QString caFile;
    bool operator==(const Choice&) const = default;
  };

  BrokerPublishing(const Clock& clock, QObject* parent);
  ~BrokerPublishing() override;

  const Choice& Current() const { return choice; }
  void SetChoice(const Choice& newChoice) { choice = newChoice; }
  void Load(QSettings* settings);
  void Store(QSettings& settings) const;
  // What is wrong with `choice` (Russian), or empty when it can be used.
  static QString Check(const Choice& choice);

  // Before a run starts on `device`: a publisher for it when an address is
  // set. What keeps it from publishing (Russian), or empty; the reading
  // starts either way.
  QString Prepare(const std::string& device, const TransmitterStates::Followed& followed);
  // The serial line was lost or is back (the page's thread).
  void LineStateChanged(bool lost);
  // The run ended: the broker gets a few seconds for what it has not taken.
  void RunFinished();

  // For the title: empty while all is well or nothing is published.
  QString TitleNote() const { return titleNote; }
  // For the status line: where the lines go and how it stands; empty when
  // nothing is published.
  QString StatusNote() const { return statusNote; }

 signals:
  void NotesChanged();

 private:
  // ReceptionListener, handed on to the run's publisher.
  void RunStarted(const std::filesystem::path& logPath, std::int64_t elapsedMs) override;
  void Received(const Reception& line) override;
  void LogMoved(const std::filesystem::path& newPath) override;
  void RunEnded() override;
  // PublisherEvents: on the publisher's thread, shown on the page's.
  void PublishingChanged(const PublishingNews& news) override;
  void Show(const PublishingNews& news);
  void SetNotes(const QString& title, const QString& status);

  const Clock& clock;
  Choice choice;
  QString broker;  // the address as shown
  std::unique_ptr<Publisher> current;
  // Ended runs' publishers still handing their last lines over.
  std::vector<std::unique_ptr<Publisher>> finishing;
  QString titleNote;
  QString statusNote;
};
