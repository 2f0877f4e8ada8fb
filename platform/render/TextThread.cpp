#include "render/TextThread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "foundation/RunLoop.h"
#include "render/TextLayout.h"

namespace gfx {

namespace {

std::atomic<std::size_t> inFlight{0};

// Ends one piece of work's count when the block carrying it is gone, run or dropped.
struct InFlight {
  InFlight() { ++inFlight; }
  ~InFlight() { --inFlight; }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

class TextThread {
 public:
  ~TextThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void async(std::function<void()> block) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      blocks_.push_back(std::move(block));
      if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    wake_.notify_one();
  }

 private:
  void loop() {
    while (true) {
      std::function<void()> block;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !blocks_.empty(); });
        if (stopping_) return;
        block = std::move(blocks_.front());
        blocks_.pop_front();
      }
      block();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> blocks_;
  bool stopping_ = false;
  std::thread thread_;
};

TextThread& textThread() {
  static TextThread thread;
  return thread;
}

}  // namespace

void onTextThread(std::function<void()> work, std::function<void()> done) {
  auto counted = std::make_shared<InFlight>();
  textThread().async([work = std::move(work), done = std::move(done), counted]() mutable {
    work();
    fnd::dispatchMain([done = std::move(done), counted = std::move(counted)] { done(); });
  });
}

void prepareTextThread() {
  static bool asked = false;
  if (std::exchange(asked, true)) return;
  onTextThread([] { measureText("健康 Bexo", TextStyle{Font::system(13)}); }, [] {});
}

std::size_t textWorkInFlight() { return inFlight.load(); }

}  // namespace gfx
