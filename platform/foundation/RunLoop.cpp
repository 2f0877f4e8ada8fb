/*
 * Clock::current hands out one process-wide clock from a registry that keeps every installed clock
 * alive. The main loop's State holds, under one mutex, the queue of posted blocks, the scheduled
 * timers, the current mode and a sequence counter. post and addTimer append to this state and wake
 * the condition variable. runOnce waits until there is posted work, a stop, or the earliest timer
 * comes due. It then runs the posted batch and fires due timers one at a time, running posted
 * blocks after each. Scheduled timers are owned by the loop's list until they become invalid;
 * invalid ones are pruned lazily. dispatchMain and dispatchAfter route work from other threads
 * through post.
 */
#include "foundation/RunLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Checks.h"

namespace fnd {

// ---- Clock ----

namespace {
// Guards the registry returned by installed(), which both current() and install() use.
std::mutex clockMutex;
struct Installed {
  Clock* current;
  // Every clock ever installed: current() hands out references without holding the lock.
  std::vector<std::shared_ptr<Clock>> kept;
};
// Never destroyed: other threads may read the clock while the process exits.
Installed& installed() {
  static Installed* state = [] {
    // The real clock is kept[0]; install(nullptr) relies on that to restore it.
    auto* s = new Installed{nullptr, {std::make_shared<RealClock>()}};
    s->current = s->kept.back().get();
    return s;
  }();
  return *state;
}
}  // namespace

// The lock covers only reading the pointer. The reference stays valid afterwards because kept
// never lets a clock go.
Clock& Clock::current() {
  std::lock_guard lock(clockMutex);
  return *installed().current;
}

void Clock::install(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(clockMutex);
  Installed& s = installed();
  // The first clock is the real one.
  if (!clock) clock = s.kept.front();
  // A clock already in kept is not added again, so installing the same clock twice does not grow
  // the list.
  if (std::find(s.kept.begin(), s.kept.end(), clock) == s.kept.end()) s.kept.push_back(clock);
  s.current = clock.get();
}

void Clock::useRealClock() { install(nullptr); }

double RealClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void RealClock::sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

ManualClock::ManualClock(double start) : now_(start) {}
double ManualClock::now() const { return now_.load(); }
void ManualClock::advance(double seconds) {
  // Non-positive steps are ignored, so advance and sleep never move time backwards; only set()
  // can.
  if (seconds > 0) now_.fetch_add(seconds);
}
void ManualClock::set(double t) { now_.store(t); }

// ---- RunLoop ----

struct RunLoop::State {
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> posted;
  std::vector<std::shared_ptr<Timer>> timers;
  // Atomic, not under the mutex: every main-thread check reads it.
  std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
  // A kernel thread id from the gettid syscall, which std::thread::id does not give.
  std::atomic<long> mainThreadId{long(::syscall(SYS_gettid))};
  // setMode maps Common to Default, so this is never Common.
  RunLoopMode mode = RunLoopMode::Default;
  // Each scheduled or rescheduled timer takes the next number. Timers with equal fire dates then
  // fire in the order they were scheduled.
  unsigned long long nextSeq = 0;
  std::atomic<bool> stopped{false};
};

namespace {
// A Common timer fires in every loop mode; any other fires only when the loop is in that same
// mode.
bool firesIn(RunLoopMode timerMode, RunLoopMode loopMode) {
  return timerMode == RunLoopMode::Common || timerMode == loopMode;
}
// A non-positive interval would spin a repeating timer forever at one instant.
constexpr double kMinInterval = 0.0001;
}  // namespace

RunLoop::RunLoop() : s_(std::make_unique<State>()) {}
RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
  // Never destroyed: worker threads may still post while the process exits.
  static RunLoop* loop = new RunLoop;
  return *loop;
}

// Made while static objects are built, on the process's first thread, so a worker that asks for
// the loop first does not become the main thread.
namespace {
[[maybe_unused]] const RunLoop& boundAtStart = RunLoop::main();
}  // namespace

void RunLoop::bindToCurrentThread() {
  // Both ids are stored without the mutex; readers load them with relaxed order.
  s_->mainThread = std::this_thread::get_id();
  s_->mainThreadId = long(::syscall(SYS_gettid));
}

bool RunLoop::isMainThread() const {
  return s_->mainThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

long RunLoop::mainThreadId() const { return s_->mainThreadId.load(std::memory_order_relaxed); }

// An empty function is dropped. The notification is sent after the lock is released, so the woken
// thread can take the mutex at once.
void RunLoop::post(std::function<void()> block) {
  if (!block) return;
  {
    std::lock_guard lock(s_->mutex);
    s_->posted.push_back(std::move(block));
  }
  s_->wake.notify_all();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
  {
    std::lock_guard lock(s_->mutex);
    timer->seq_ = s_->nextSeq++;
    timer->scheduled_ = true;
    s_->timers.push_back(timer);
  }
  s_->wake.notify_all();
}

// The whole queue is swapped out under the lock and run without it, so a block may post again.
// Blocks posted during the batch wait for the next call. Returns whether anything ran.
bool RunLoop::runPosted() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(s_->mutex);
    batch.swap(s_->posted);
  }
  for (auto& block : batch) block();
  return !batch.empty();
}

// Prunes invalid timers, then picks the due timer with the earliest date, breaking ties by the
// lowest seq. It reschedules or invalidates that timer under the lock, then runs its block outside
// the lock so the block may add timers or post.
bool RunLoop::fireOneDueTimer(double now) {
  std::shared_ptr<Timer> due;
  {
    std::lock_guard lock(s_->mutex);
    auto& timers = s_->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](auto& t) { return !t->valid_; }),
                 timers.end());
    for (auto& t : timers) {
      if (!firesIn(t->mode_, s_->mode) || t->fireDate_ > now) continue;
      if (!due || t->fireDate_ < due->fireDate_ ||
          (t->fireDate_ == due->fireDate_ && t->seq_ < due->seq_))
        due = t;
    }
    if (!due) return false;
    if (due->repeats_) {
      double next = due->fireDate_ + due->interval_;
      // A timer held back (another mode, a busy loop) fires once, not once per missed tick.
      while (next <= now) next += due->interval_;
      due->fireDate_ = next;
      // A fresh seq places the rescheduled timer after timers already waiting at the same date.
      due->seq_ = s_->nextSeq++;
    } else {
      due->valid_ = false;
    }
  }
  if (due->block_) {
    auto block = due->block_;  // the block may invalidate or drop its own timer
    block(*due);
  }
  // Repeating timers that are still valid keep their block for the next tick.
  if (!due->valid_) due->block_ = nullptr;  // release captured owners
  return true;
}

bool RunLoop::hasPosted() const {
  std::lock_guard lock(s_->mutex);
  return !s_->posted.empty();
}

// No wait happens when posted work exists or maxWait is 0. With a manual clock, timer dates do not
// shorten the wait, since those timers come due only when runFor moves the clock.
void RunLoop::runOnce(double maxWait) {
  BEXO_ASSERT_MAIN_THREAD("fnd::RunLoop::runOnce (running the main loop)");
  bool manual = Clock::current().isManual();
  {
    std::unique_lock lock(s_->mutex);
    if (s_->posted.empty() && maxWait > 0) {
      double wait = maxWait;
      if (!manual) {
        double now = Clock::current().now();
        for (auto& t : s_->timers)
          if (t->valid_ && firesIn(t->mode_, s_->mode)) wait = std::min(wait, t->fireDate_ - now);
      }
      if (wait > 0)
        s_->wake.wait_for(lock, std::chrono::duration<double>(wait),
                          [&] { return !s_->posted.empty() || s_->stopped.load(); });
    }
  }
  runPosted();
  double now = Clock::current().now();
  // Timers added while firing are due after `now`, so a zero-delay chain cannot starve the loop.
  while (fireOneDueTimer(now)) runPosted();
}

void RunLoop::run() {
  // Cleared first, so a stop() made before run() does not end this run.
  s_->stopped = false;
  while (!s_->stopped) runOnce(0.05);
}

void RunLoop::stop() {
  s_->stopped = true;
  s_->wake.notify_all();
}

// Always measured on steady_clock, whatever clock is installed. pred is checked once more at the
// deadline so that the last pass counts.
bool RunLoop::runUntil(const std::function<bool()>& pred, double realTimeout) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeout);
  runOnce(0);
  while (!pred()) {
    auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return pred();
    runOnce(std::min(left, 0.02));
  }
  return true;
}

// Example: a manual clock at 100, runFor(3), and a repeating 1s timer due at 101. The clock is set
// to 101, 102 and 103 with one firing each; 104 is past 103, so the loop ends with the clock at
// 103.
void RunLoop::runFor(double seconds) {
  BEXO_ASSERT_MAIN_THREAD("fnd::RunLoop::runFor (running the main loop)");
  Clock& clock = Clock::current();
  if (!clock.isManual()) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      runOnce(std::min(left, 0.02));
    }
    // A last pass without waiting picks up work that came due right at the deadline.
    runOnce(0);
    return;
  }
  // This relies on isManual() returning true only for a ManualClock.
  auto& manual = static_cast<ManualClock&>(clock);
  double target = manual.now() + std::max(0.0, seconds);
  runPosted();
  while (true) {
    auto next = nextFireDate();
    if (!next || *next > target) break;
    // An already overdue timer fires at the current time; the clock is never moved backwards.
    if (*next > manual.now()) manual.set(*next);
    fireOneDueTimer(manual.now());
    runPosted();
  }
  manual.set(std::max(manual.now(), target));
  runPosted();
}

RunLoopMode RunLoop::currentMode() const {
  std::lock_guard lock(s_->mutex);
  return s_->mode;
}

void RunLoop::setMode(RunLoopMode mode) {
  {
    std::lock_guard lock(s_->mutex);
    s_->mode = mode == RunLoopMode::Common ? RunLoopMode::Default : mode;
  }
  s_->wake.notify_all();
}

std::optional<double> RunLoop::nextFireDate() const {
  std::lock_guard lock(s_->mutex);
  std::optional<double> best;
  for (auto& t : s_->timers)
    if (t->valid_ && firesIn(t->mode_, s_->mode) && (!best || t->fireDate_ < *best))
      best = t->fireDate_;
  return best;
}

// Everything is swapped out under the lock, then timers are invalidated and blocks dropped outside
// it. Captured objects are therefore destroyed without the mutex held, and the posted blocks go
// when this scope ends.
void RunLoop::reset() {
  std::vector<std::shared_ptr<Timer>> timers;
  std::deque<std::function<void()>> posted;
  {
    std::lock_guard lock(s_->mutex);
    timers.swap(s_->timers);
    posted.swap(s_->posted);
    s_->mode = RunLoopMode::Default;
  }
  for (auto& t : timers) {
    t->valid_ = false;
    t->block_ = nullptr;
  }
}

// ---- Timer ----

Timer::Timer(double interval, bool repeats, Block block)
    : interval_(std::max(interval, kMinInterval)), repeats_(repeats), block_(std::move(block)) {}

// The constructor is private, so make_shared cannot reach it. A shared_ptr is still needed because
// add() calls shared_from_this.
std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Block block) {
  return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(block)));
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Block block, RunLoopMode mode) {
  auto timer = make(interval, repeats, std::move(block));
  timer->add(mode);
  return timer;
}

void Timer::add(RunLoopMode mode) {
  BEXO_ASSERT_MAIN_THREAD("fnd::Timer::add (scheduling a timer)");
  // An invalidated timer cannot be scheduled again.
  if (!valid_) return;
  mode_ = mode;
  if (scheduled_) return;  // already on the loop: only the mode changes
  // The fire date counts from the call to add, not from make.
  fireDate_ = Clock::current().now() + interval_;
  RunLoop::main().addTimer(shared_from_this());
}

void Timer::invalidate() {
  BEXO_ASSERT_MAIN_THREAD("fnd::Timer::invalidate");
  valid_ = false;
}

void Timer::fire() {
  BEXO_ASSERT_MAIN_THREAD("fnd::Timer::fire");
  if (!valid_) return;
  // The block may drop the last other owner; keep holds the timer alive until fire returns.
  auto keep = shared_from_this();
  if (!repeats_) valid_ = false;
  if (block_) {
    auto block = block_;
    block(*this);
  }
  if (!valid_) block_ = nullptr;
}

// ---- dispatch ----

bool isMainThread() { return RunLoop::main().isMainThread(); }

void dispatchMain(std::function<void()> block) { RunLoop::main().post(std::move(block)); }

// The timer is always created on the main thread, in Common mode so it also fires while tracking.
// When called from another thread, the delay starts only once the posted block runs.
void dispatchAfter(double seconds, std::function<void()> block) {
  auto schedule = [seconds, block = std::move(block)]() mutable {
    Timer::scheduled(
        seconds, false, [block = std::move(block)](Timer&) { block(); }, RunLoopMode::Common);
  };
  if (isMainThread())
    schedule();
  else
    RunLoop::main().post(std::move(schedule));
}

}  // namespace fnd
