#include "threadinbox.h"

// Windows has no descriptor a Qt event loop can watch for a thread's
// wake-up; Qt's queued call carries it.
ThreadInbox::ThreadInbox(QObject* parent) : QObject(parent) {}

ThreadInbox::~ThreadInbox() = default;

void ThreadInbox::Wake() {
  QMetaObject::invokeMethod(this, &ThreadInbox::RunPosted, Qt::QueuedConnection);
}

void ThreadInbox::TakeWake() {}
