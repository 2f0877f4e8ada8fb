/*
 * Runs text measurement on one background work queue and reports each job's end on the main loop,
 * while counting jobs not yet finished. onTextThread gives each job a shared InFlight counter that
 * both the queued block and the main-loop block hold. The count drops only when the last of those
 * blocks is run or destroyed.
 */
#include "render/TextThread.h"

#include <atomic>
#include <memory>
#include <utility>

#include "foundation/RunLoop.h"
#include "foundation/WorkQueue.h"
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

fnd::WorkQueue& textThread() {
  static fnd::WorkQueue thread;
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
  // std::exchange sets the flag and returns its old value, so only the first call queues the
  // warm-up measurement.
  if (std::exchange(asked, true)) return;
  onTextThread([] { measureText("健康 Bexo", TextStyle{Font::system(13)}); }, [] {});
}

std::size_t textWorkInFlight() { return inFlight.load(); }

}  // namespace gfx
