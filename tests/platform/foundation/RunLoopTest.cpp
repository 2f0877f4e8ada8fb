/*
 * Exercises the main run loop against an installable clock. The fixture makes the test thread the
 * loop's main thread, clears the loop, and installs a ManualClock at 1000, so runFor and drain
 * move virtual time instead of waiting. Timers and dispatched blocks queue on RunLoop::main and
 * fire from runFor, drain or runUntil, while runUntil's timeout stays in real time. TearDown
 * clears the loop and restores the real clock so nothing leaks into the next test.
 */
#include "foundation/RunLoop.h"

#include "foundation/Checks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace fnd;

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::main().bindToCurrentThread();
    RunLoop::main().reset();
    // With the clock at 1000, a 1-second timer's first fire date is 1001.
    clock = std::make_shared<ManualClock>(1000.0);
    Clock::install(clock);
  }
  void TearDown() override {
    RunLoop::main().reset();
    Clock::useRealClock();
  }
  std::shared_ptr<ManualClock> clock;
};

TEST_F(RunLoopTest, RunForFiresEveryTickOfARepeatingTimerWithTheClockAtItsFireDate) {
  std::vector<double> fired;
  auto t = Timer::scheduled(1.0, true, [&](Timer&) { fired.push_back(Clock::current().now()); });
  // Sixty seconds from 1000 give ticks at 1001 through 1060, and runFor leaves the clock exactly
  // at the end of its span.
  RunLoop::main().runFor(60);
  ASSERT_EQ(fired.size(), 60u);
  EXPECT_DOUBLE_EQ(fired.front(), 1001.0);
  EXPECT_DOUBLE_EQ(fired.back(), 1060.0);
  EXPECT_DOUBLE_EQ(clock->now(), 1060.0);
  EXPECT_TRUE(t->isValid());
}

TEST_F(RunLoopTest, TimersFireInOrderOfFireDateThenScheduling) {
  std::vector<int> order;
  // Scheduled first but due at 1002, so it runs after both 1001 timers, which keep their
  // scheduling order.
  Timer::scheduled(2.0, false, [&](Timer&) { order.push_back(3); });
  Timer::scheduled(1.0, false, [&](Timer&) { order.push_back(1); });
  Timer::scheduled(1.0, false, [&](Timer&) { order.push_back(2); });
  RunLoop::main().runFor(5);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, OneShotFiresOnceAndInvalidatedTimersNever) {
  int once = 0, never = 0, stopsItself = 0;
  auto a = Timer::scheduled(1.0, false, [&](Timer&) { ++once; });
  auto b = Timer::scheduled(1.0, true, [&](Timer&) { ++never; });
  b->invalidate();
  Timer::scheduled(1.0, true, [&](Timer& t) {
    // Invalidating from inside its own callback stops it on the third tick, well within the ten
    // seconds.
    if (++stopsItself == 3) t.invalidate();
  });
  RunLoop::main().runFor(10);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(a->isValid());
  EXPECT_EQ(never, 0);
  EXPECT_EQ(stopsItself, 3);
}

TEST_F(RunLoopTest, DefaultModeTimersPauseWhileTrackingAndCommonOnesDoNot) {
  int deflt = 0, common = 0;
  Timer::scheduled(1.0, true, [&](Timer&) { ++deflt; });
  Timer::scheduled(1.0, true, [&](Timer&) { ++common; }, RunLoopMode::Common);
  // In Tracking mode only Common timers fire: five ticks at 1001 through 1005, while the Default
  // timer's ticks fall due unfired.
  RunLoop::main().setMode(RunLoopMode::Tracking);
  RunLoop::main().runFor(5);
  EXPECT_EQ(deflt, 0);
  EXPECT_EQ(common, 5);
  RunLoop::main().setMode(RunLoopMode::Default);
  RunLoop::main().drain();
  EXPECT_EQ(deflt, 1) << "a held-back timer fires once, not once per missed tick";
  // Two more seconds bring two regular ticks, so the count goes from 1 to 3.
  RunLoop::main().runFor(2);
  EXPECT_EQ(deflt, 3);
}

TEST_F(RunLoopTest, DispatchAfterRunsOnTheClockAndSleepAdvancesIt) {
  bool ran = false;
  dispatchAfter(1.5, [&] { ran = true; });
  // The block is due at 1001.5 and this run stops at 1001.4, so nothing fires yet.
  RunLoop::main().runFor(1.4);
  EXPECT_FALSE(ran);
  // Sleeping on the manual clock moves it to 1001.6 without running the loop, so the block runs
  // only in the drain that follows.
  Clock::current().sleep(0.2);
  RunLoop::main().drain();
  EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, DispatchMainFromManyThreadsRunsEveryBlockOnTheMainThreadInPostingOrder) {
  std::atomic<int> offMain{0};
  std::vector<int> seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each value packs thread and index as t * 1000 + i (2137 is thread 2, block 137), so the
      // checks below split them with / and %.
      for (int i = 0; i < 250; ++i)
        dispatchMain([&, t, i] {
          if (!isMainThread()) ++offMain;
          // seen is a plain vector and stays consistent only because every block runs on the main
          // thread.
          seen.push_back(t * 1000 + i);
        });
    });
  for (auto& th : threads) th.join();
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return seen.size() == 1000; }, 5));
  EXPECT_EQ(offMain, 0);
  for (int t = 0; t < 4; ++t) {
    int last = -1;
    for (int v : seen)
      if (v / 1000 == t) {
        // Blocks from one thread must keep their posting order; the interleaving across threads is
        // not checked.
        EXPECT_GT(v % 1000, last);
        last = v % 1000;
      }
  }
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsRealTimeout) {
  auto start = std::chrono::steady_clock::now();
  // The predicate never holds, so runUntil returns false only after 0.1 s of real time, even
  // though the manual clock is installed.
  EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0.1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
}

TEST_F(RunLoopTest, RealClockTimerFiresInRealTime) {
  Clock::useRealClock();
  bool fired = false;
  Timer::scheduled(0.05, false, [&](Timer&) { fired = true; });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired; }, 2));
}

// Threads read the clock (workers stamping requests, the pedometer's queue) while the main
// thread advances it and tests install fresh ones.
TEST_F(RunLoopTest, AClockHandedOutStaysReadableAfterAnotherIsInstalled) {
  Clock::install(std::make_shared<ManualClock>(5.0));
  Clock& handedOut = Clock::current();
  Clock::install(clock);
  EXPECT_EQ(handedOut.now(), 5.0);
  EXPECT_EQ(Clock::current().now(), 1000.0);
}

TEST_F(RunLoopTest, OtherThreadsReadTheClockWhileRunForAdvancesItAndClocksAreReplaced) {
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> backwards{0};
  std::thread reader([&] {
    double last = 0;
    while (!done) {
      double t = Clock::current().now();
      if (t < last) ++backwards;
      last = t;
      ++reads;
    }
  });
  int ticks = 0;
  auto timer = Timer::scheduled(1.0, true, [&](Timer&) { ++ticks; });
  // At least 200 one-second runs, each firing one tick, and more until the reader has made 1000
  // reads alongside them.
  for (int i = 0; i < 200 || reads < 1000; ++i) RunLoop::main().runFor(1.0);
  // Each new clock starts later than the last one read.
  for (int i = 0; i < 200 || reads < 2000; ++i)
    Clock::install(std::make_shared<ManualClock>(clock->now() + i));
  done = true;
  reader.join();
  timer->invalidate();
  EXPECT_GE(ticks, 200);
  EXPECT_EQ(backwards, 0);
}

// Timers are scheduled, invalidated and run on the main thread; a worker hands over with
// dispatchMain or dispatchAfter.
TEST_F(RunLoopTest, TimersTouchedFromAnotherThreadAbort) {
  if (!BEXO_CHECKS_ON) GTEST_SKIP() << "checks are compiled away in this build";
  // The threadsafe style runs the death statement in a freshly started child process rather than a
  // plain fork, which matters because these statements start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs the touch on a new thread and joins it, so the call comes from off the main thread.
  auto onWorker = [](auto touch) { std::thread([&] { touch(); }).join(); };
  EXPECT_DEATH(onWorker([] { Timer::scheduled(1.0, false, [](Timer&) {}); }),
               "main-thread check failed: fnd::Timer::add \\(scheduling a timer\\) touched from thread");
  auto timer = Timer::scheduled(1.0, true, [](Timer&) {});
  EXPECT_DEATH(onWorker([&] { timer->invalidate(); }), "fnd::Timer::invalidate touched from thread");
  EXPECT_DEATH(onWorker([] { RunLoop::main().runFor(1.0); }), "fnd::RunLoop::runFor .* touched from thread");
  bool ran = false;
  std::thread([] { dispatchAfter(1.0, [] {}); }).join();
  std::thread([&] { dispatchMain([&] { ran = true; }); }).join();
  RunLoop::main().runFor(1.0);
  EXPECT_TRUE(ran) << "handing over to the main loop is allowed from any thread";
}

TEST(ChecksDeathTest, AFailedVerifyAbortsSayingWhatAndWhere) {
  if (!BEXO_CHECKS_ON) GTEST_SKIP() << "checks are compiled away in this build";
  int index = 3, count = 2;
  // The expected message is the built string, then the condition text in parentheses, then the
  // source file.
  EXPECT_DEATH(BEXO_VERIFY(index < count, "row " + std::to_string(index) + " of " + std::to_string(count)),
               "BEXO_VERIFY failed: row 3 of 2 \\(index < count\\) at .*RunLoopTest.cpp");
  BEXO_VERIFY(index > count, "never printed");
}
