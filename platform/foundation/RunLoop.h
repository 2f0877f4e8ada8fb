#pragma once
// The main thread's run loop, its timers, dispatch to it, and the clock all time goes through.
// Screens, replies, timers and broadcasts run on the main loop; worker threads hand results
// back with dispatchMain. Tests install a ManualClock and advance it with RunLoop::runFor.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace fnd {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970 (UTC).
  virtual double now() const = 0;
  // Real clock: blocks the thread. Manual clock: advances time without blocking.
  virtual void sleep(double seconds) = 0;
  virtual bool isManual() const { return false; }

  // Any thread. The clock stays alive for the rest of the process, even once another is
  // installed: a thread may still be reading it.
  static Clock& current();
  static void install(std::shared_ptr<Clock> clock);
  static void useRealClock();
};

class RealClock final : public Clock {
 public:
  double now() const override;
  void sleep(double seconds) override;
};

// Advanced on the main thread (RunLoop::runFor); read from any thread.
class ManualClock final : public Clock {
 public:
  // Default start: 2026-01-01 00:00:00 UTC.
  explicit ManualClock(double start = 1767225600.0);
  double now() const override;
  void sleep(double seconds) override { advance(seconds); }
  bool isManual() const override { return true; }
  void advance(double seconds);
  void set(double secondsSince1970);

 private:
  std::atomic<double> now_;
};

// Default: paused while a scroll view is tracking a drag. Tracking: only while dragging.
// Common: in every mode.
enum class RunLoopMode { Default, Tracking, Common };

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Block = std::function<void(Timer&)>;

  // Schedules on the main run loop, which keeps the timer alive until it is invalidated or,
  // when it does not repeat, has fired. Timers are made, scheduled, invalidated and fired on the
  // main thread only; another thread hands the work over with dispatchMain or dispatchAfter.
  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Block block,
                                          RunLoopMode mode = RunLoopMode::Default);
  // A timer not yet on a loop; add() puts it there.
  static std::shared_ptr<Timer> make(double interval, bool repeats, Block block);
  void add(RunLoopMode mode);

  void invalidate();
  bool isValid() const { return valid_.load(); }
  // Runs the block now; a one-shot timer is then invalid, a repeating one keeps its schedule.
  void fire();
  double fireDate() const { return fireDate_; }
  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  RunLoopMode mode() const { return mode_; }

 private:
  friend class RunLoop;
  Timer(double interval, bool repeats, Block block);
  double interval_;
  bool repeats_;
  Block block_;
  double fireDate_ = 0;
  RunLoopMode mode_ = RunLoopMode::Default;
  std::atomic<bool> valid_{true};
  bool scheduled_ = false;
  unsigned long long seq_ = 0;
};

class RunLoop {
 public:
  // The loop of the main thread: the process's first thread, or the one that last called
  // bindToCurrentThread. Worker threads (servers, queues, the text and font threads) never are.
  static RunLoop& main();
  void bindToCurrentThread();
  // Any thread; cheap (no lock), so checks can ask it on every call.
  bool isMainThread() const;
  // The kernel's id of the main thread, for reports.
  long mainThreadId() const;

  // Thread-safe: the block runs on the main loop, in order of posting.
  void post(std::function<void()> block);

  // Runs posted blocks and due timers until stop().
  void run();
  void stop();
  // One pass over posted blocks and due timers, first waiting up to maxWait real seconds for work.
  void runOnce(double maxWait = 0);
  // Runs posted blocks and due timers without waiting.
  void drain() { runOnce(0); }
  // Whether a posted block waits to run.
  bool hasPosted() const;
  // For tests that wait on real I/O: runs until pred() holds or realTimeout seconds pass.
  bool runUntil(const std::function<bool()>& pred, double realTimeout);
  // Manual clock: advances time by `seconds`, firing every due timer in order of fire date with
  // the clock set to its fire date. Real clock: runs the loop for that many real seconds.
  void runFor(double seconds);

  RunLoopMode currentMode() const;
  void setMode(RunLoopMode mode);
  // Earliest fire date of a timer that can fire in the current mode.
  std::optional<double> nextFireDate() const;
  // Tests: forget every timer and posted block.
  void reset();

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

 private:
  RunLoop();
  ~RunLoop();
  friend class Timer;
  struct State;
  void addTimer(const std::shared_ptr<Timer>& timer);
  bool runPosted();
  bool fireOneDueTimer(double now);
  std::unique_ptr<State> s_;
};

bool isMainThread();
void dispatchMain(std::function<void()> block);
void dispatchAfter(double seconds, std::function<void()> block);

}  // namespace fnd
