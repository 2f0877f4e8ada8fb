#pragma once
// A serial queue on a thread of its own (the services answer on such queues, text is measured on
// one). The thread starts with the first block and is joined when the queue dies.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace fnd {

class WorkQueue {
 public:
  WorkQueue() = default;
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Runs `block` on the queue's thread after the blocks queued before it.
  void async(std::function<void()> block);
  bool isCurrent() const;
  // Drops the blocks not yet started and joins the thread; later blocks are not run. For a queue
  // that lives until exit, whose leftovers are not worth finishing.
  void cancel();

 private:
  void loop();
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> blocks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace fnd
