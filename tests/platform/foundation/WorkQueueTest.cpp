/*
 * Checks how fnd::WorkQueue ends: destroying it still runs the queued blocks in order, while
 * cancel lets the running block finish and drops the rest. HeldQueue parks its first block at a
 * gate so that three more queue up behind it.
 */
#include "foundation/WorkQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// A queue whose first block waits for `release` (then runs `first`), with three more queued behind it.
struct HeldQueue {
  // Kept in an optional so a test can destroy the queue with reset() and still read ran
  // afterwards.
  std::optional<fnd::WorkQueue> queue{std::in_place};
  std::promise<void> release;
  std::mutex mutex;
  std::vector<int> ran;

  explicit HeldQueue(std::function<void()> first = {}) {
    std::promise<void> started;
    queue->async([this, &started, first, gate = release.get_future().share()] {
      started.set_value();
      gate.wait();
      if (first) first();
      note(0);
    });
    // Block 0 is running, not merely queued, before blocks 1 to 3 are added.
    started.get_future().wait();
    for (int i = 1; i <= 3; ++i) queue->async([this, i] { note(i); });
  }
  void note(int i) {
    std::lock_guard lock(mutex);
    ran.push_back(i);
  }
};

TEST(WorkQueue, BlocksQueuedBeforeTheEndStillRunInOrder) {
  HeldQueue held;
  held.release.set_value();
  held.queue.reset();
  EXPECT_EQ(held.ran, (std::vector<int>{0, 1, 2, 3}));
}

TEST(WorkQueue, CancelFinishesTheRunningBlockAndDropsTheRest) {
  HeldQueue held([&] { held.queue->cancel(); });
  held.release.set_value();
  held.queue.reset();
  EXPECT_EQ(held.ran, (std::vector<int>{0}));
}

TEST(WorkQueue, NothingRunsAfterCancel) {
  fnd::WorkQueue queue;
  queue.cancel();
  bool ran = false;
  queue.async([&] { ran = true; });
  queue.cancel();
  EXPECT_FALSE(ran);
}

}  // namespace
