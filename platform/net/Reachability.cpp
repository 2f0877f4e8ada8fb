/*
 * Answers reachability from a background thread that tries a TCP connection to the server, or
 * calls a test check instead. Callers only set flags under the one mutex and signal the condition
 * variable. run() wakes, does the slow check with the lock released, stores the result and posts
 * the change block to the main loop. The thread starts on the first request, and both an exit hook
 * and the destructor join it through stop().
 */
#include "net/Reachability.h"

#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "net/Config.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

namespace net {

namespace {
using SteadyClock = std::chrono::steady_clock;
// Passed to canConnect as the poll limit for each resolved address, so one check may take up to a
// second for every address it tries.
constexpr double kConnectTimeout = 1.0;
// status() asks for a new check when the last one is older than this.
constexpr double kStaleAfter = 5.0;
}  // namespace

const char* reachabilityStatusName(ReachabilityStatus status) {
  switch (status) {
    case ReachabilityStatus::NotReachable: return "none";
    case ReachabilityStatus::ViaWiFi: return "wifi";
    case ReachabilityStatus::ViaWWAN: return "mobile";
    case ReachabilityStatus::Unknown: break;
  }
  return "unknown";
}

// Every field below is guarded by mutex; requested asks the thread for one check, and monitoring
// makes it repeat interval seconds after lastCheck.
struct Reachability::Impl {
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::thread worker;
  bool started = false;
  bool stopping = false;
  bool requested = false;
  bool monitoring = false;
  double interval = 5;
  ReachabilityStatus measured = ReachabilityStatus::Unknown;
  std::optional<ReachabilityStatus> override;
  SteadyClock::time_point lastCheck{};
  bool everChecked = false;
  std::function<void(ReachabilityStatus)> changed;
  std::function<bool()> check;  // replaces the connection when set

  ReachabilityStatus effectiveLocked() const { return override ? *override : measured; }

  // Caller holds the lock.
  void ensureThreadLocked() {
    if (started || stopping) return;
    started = true;
    worker = std::thread([this] { run(); });
    // atexit takes a plain function pointer, so the lambda cannot capture this and reaches the
    // Impl through shared(); it is registered only when the thread starts, so exit joins the
    // worker.
    std::atexit([] { Reachability::shared().impl_->stop(); });
  }

  void notifyLocked(ReachabilityStatus before) {
    ReachabilityStatus now = effectiveLocked();
    // Compares the effective status, so a measurement hidden behind an override notifies nobody;
    // the block is copied so that the main loop calls the one set now.
    if (now == before || !changed) return;
    fnd::dispatchMain([block = changed, now] { block(now); });
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }

  void run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      // With an interval of 5 and the last check at t=100 s, the next monitored check is due at
      // t=105 s.
      auto due = lastCheck + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(interval));
      if (!requested) {
        if (monitoring)
          wake.wait_until(lock, due, [&] { return stopping || requested || !monitoring; });
        else
          wake.wait(lock, [&] { return stopping || requested || monitoring; });
      }
      if (stopping) break;
      // A wake-up before due, a spurious one, or monitoring turned off with no request sends the
      // loop back to waiting without checking.
      if (!requested && !(monitoring && SteadyClock::now() >= due)) continue;
      requested = false;
      std::function<bool()> replaced = check;
      // The lock is dropped for the connect, so status() and the setters never wait on the
      // network.
      lock.unlock();
      bool ok;
      if (replaced) {
        ok = replaced();
      } else {
        std::string host;
        int port = 0;
        ok = hostAndPort(serverAddress(), host, port) && canConnect(host, port, kConnectTimeout);
      }
      lock.lock();
      ReachabilityStatus before = effectiveLocked();
      // Only two outcomes are measured: a successful connection or check gives ViaWiFi, anything
      // else NotReachable; ViaWWAN comes only from an override.
      measured = ok ? ReachabilityStatus::ViaWiFi : ReachabilityStatus::NotReachable;
      lastCheck = SteadyClock::now();
      everChecked = true;
      notifyLocked(before);
      wake.notify_all();
    }
  }
};

Reachability& Reachability::shared() {
  static Reachability* r = new Reachability;  // its thread may outlive static destruction order
  return *r;
}

Reachability::Reachability() : impl_(std::make_unique<Impl>()) {}
// The check's thread uses the Impl: joined before it goes.
Reachability::~Reachability() { impl_->stop(); }

ReachabilityStatus Reachability::status() const {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->override) {
    double age = std::chrono::duration<double>(SteadyClock::now() - impl_->lastCheck).count();
    // A stale or missing result asks for a new check but still returns the old value at once;
    // while an override is set, no check is asked for.
    if (!impl_->everChecked || age > kStaleAfter) {
      impl_->requested = true;
      impl_->ensureThreadLocked();
      impl_->wake.notify_all();
    }
  }
  return impl_->effectiveLocked();
}

bool Reachability::isReachable() const {
  auto s = status();
  return s == ReachabilityStatus::ViaWiFi || s == ReachabilityStatus::ViaWWAN;
}

void Reachability::refresh() {
  std::lock_guard lock(impl_->mutex);
  impl_->requested = true;
  impl_->ensureThreadLocked();
  impl_->wake.notify_all();
}

void Reachability::startMonitoring(double interval) {
  std::lock_guard lock(impl_->mutex);
  // Intervals below 0.05 s, zero and negatives included, are raised to 0.05 s, so the loop never
  // waits for zero time.
  impl_->interval = interval > 0.05 ? interval : 0.05;
  impl_->monitoring = true;
  impl_->requested = true;
  impl_->ensureThreadLocked();
  impl_->wake.notify_all();
}

void Reachability::stopMonitoring() {
  std::lock_guard lock(impl_->mutex);
  impl_->monitoring = false;
  impl_->wake.notify_all();
}

bool Reachability::isMonitoring() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->monitoring;
}

void Reachability::setStatusChangeBlock(std::function<void(ReachabilityStatus)> block) {
  std::lock_guard lock(impl_->mutex);
  impl_->changed = std::move(block);
}

void Reachability::setOverride(std::optional<ReachabilityStatus> status) {
  std::lock_guard lock(impl_->mutex);
  ReachabilityStatus before = impl_->effectiveLocked();
  impl_->override = status;
  impl_->notifyLocked(before);
  if (!status) {  // back to measuring: the measured value may be old
    impl_->requested = true;
    impl_->ensureThreadLocked();
    impl_->wake.notify_all();
  }
}

void Reachability::setCheck(std::function<bool()> check) {
  std::lock_guard lock(impl_->mutex);
  impl_->check = std::move(check);
}

void Reachability::reset() {
  std::lock_guard lock(impl_->mutex);
  impl_->override.reset();
  impl_->check = nullptr;
  impl_->monitoring = false;
  impl_->requested = false;
  impl_->changed = nullptr;
  impl_->measured = ReachabilityStatus::Unknown;
  impl_->everChecked = false;
  impl_->wake.notify_all();
}

// Tries each resolved address in turn until one connects: a non-blocking connect either succeeds
// at once or is polled for writability up to timeout, then SO_ERROR tells whether it really
// connected. Fails when resolution fails or when every address fails.
bool Reachability::canConnect(const std::string& host, int port, double timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) return false;
  bool ok = false;
  for (addrinfo* a = list; a && !ok; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      // poll returns 1 when the socket is writable; 0 on time-out or -1 on error leaves ok false,
      // and the next address is tried.
      if (poll(&p, 1, static_cast<int>(timeout * 1000)) == 1) {
        int err = 0;
        socklen_t len = sizeof err;
        ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
    }
    close(fd);
  }
  freeaddrinfo(list);
  return ok;
}

}  // namespace net

namespace net {
namespace {
const bool reachabilityResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Net, [] {
  Reachability::shared().reset();
});
}  // namespace
}  // namespace net
