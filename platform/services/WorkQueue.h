#pragma once
// Internal to services: a serial queue on a thread of its own, the way the phone's services answer
// on their own queues. The thread starts with the first block and is joined when the queue dies.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace svc::detail {

class WorkQueue {
 public:
  WorkQueue() = default;
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Runs `block` on the queue's thread after the blocks queued before it.
  void async(std::function<void()> block);
  bool isCurrent() const;

 private:
  void loop();
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> blocks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace svc::detail
