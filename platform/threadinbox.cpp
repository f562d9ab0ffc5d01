/*
 * Post wakes the owner only when the queue was empty, and RunPosted takes the wake-up before
 * emptying the queue, so a post arriving after the swap wakes it again.
 */
#include "threadinbox.h"

void ThreadInbox::Post(std::function<void()> work) {
  bool first;
  {
    std::lock_guard lock(mutex);
    first = posted.empty();
    posted.push_back(std::move(work));
  }
  if (first) Wake();  // else a wake-up is already on its way
}

void ThreadInbox::RunPosted() {
  TakeWake();
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(mutex);
    work.swap(posted);
  }
  for (const auto& item : work) item();
}
