/*
 * Wakes the thread that owns a ThreadInbox so that it runs RunPosted. This uses an eventfd watched
 * by a QSocketNotifier, or a queued call through Qt when no eventfd can be made.
 */
#include "threadinbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

ThreadInbox::ThreadInbox(QObject* parent) : QObject(parent) {
  wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) return;  // then Post wakes the owner through Qt
  notifier = new QSocketNotifier(wakeFd, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &ThreadInbox::RunPosted);
}

ThreadInbox::~ThreadInbox() {
  if (wakeFd >= 0) ::close(wakeFd);
}

void ThreadInbox::Wake() {
  if (wakeFd >= 0) {
    const std::uint64_t one = 1;
    const ssize_t written = ::write(wakeFd, &one, sizeof one);
    static_cast<void>(written);  // a full counter still wakes the reader
  } else {
    QMetaObject::invokeMethod(this, &ThreadInbox::RunPosted, Qt::QueuedConnection);
  }
}

void ThreadInbox::TakeWake() {
  if (wakeFd < 0) return;
  std::uint64_t count = 0;
  // Reading resets the eventfd counter to zero, so several Wake calls before it give one run and
  // the notifier stops firing.
  const ssize_t taken = ::read(wakeFd, &count, sizeof count);
  static_cast<void>(taken);
}
