/*
 * Runs blocks one at a time, in the order queued, on a thread that async starts with the first
 * block. The mutex guards the deque, the stopping flag and the thread handle. The destructor and
 * cancel both set stopping and wake the loop; only cancel also empties the deque first.
 */
#include "foundation/WorkQueue.h"

namespace fnd {

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WorkQueue::async(std::function<void()> block) {
  // An empty function is refused here rather than throwing when the loop calls it.
  if (!block) return;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    blocks_.push_back(std::move(block));
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  wake_.notify_one();
}

void WorkQueue::cancel() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // The dropped blocks are destroyed at the end of cancel, outside the lock.
    dropped.swap(blocks_);
  }
  wake_.notify_all();
  // A block that cancels its own queue runs on that thread, which cannot join itself.
  if (thread_.joinable() && !isCurrent()) thread_.join();
}

bool WorkQueue::isCurrent() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == thread_.get_id();
}

void WorkQueue::loop() {
  while (true) {
    std::function<void()> block;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !blocks_.empty(); });
      // Blocks queued before the end still run, so no handler is silently dropped.
      if (blocks_.empty()) return;
      block = std::move(blocks_.front());
      blocks_.pop_front();
    }
    block();
  }
}

}  // namespace fnd
