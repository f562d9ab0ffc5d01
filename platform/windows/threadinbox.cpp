#include "threadinbox.h"

// Windows has no descriptor a Qt event loop can watch for a thread's
// wake-up; Qt's queued call carries it.
ThreadInbox::ThreadInbox(QObject* parent) : QObject(parent) {}

ThreadInbox::~ThreadInbox() = default;

void ThreadInbox::Post(std::function<void()> work) {
  bool first;
  {
    std::lock_guard lock(mutex);
    first = posted.empty();
    posted.push_back(std::move(work));
  }
  if (first) QMetaObject::invokeMethod(this, &ThreadInbox::RunPosted, Qt::QueuedConnection);
}

void ThreadInbox::RunPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(mutex);
    work.swap(posted);
  }
  for (const auto& item : work) item();
}
