#pragma once
// How the device reaches the network. There is no radio here: the stand-in calls the device on
// Wi-Fi while the app's server (net::serverAddress()) accepts a TCP connection, and not reachable
// when it does not. The check runs on a thread of its own, never on the caller's; status() answers
// at once from the last result (unknown before the first). Monitoring repeats the check every few
// seconds; tests pin the answer with setOverride.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace net {

enum class ReachabilityStatus { Unknown, NotReachable, ViaWiFi, ViaWWAN };

const char* reachabilityStatusName(ReachabilityStatus status);  // "unknown", "none", "wifi", "mobile"

class Reachability {
 public:
  static Reachability& shared();

  ReachabilityStatus status() const;
  bool isReachable() const;
  bool isReachableViaWiFi() const { return status() == ReachabilityStatus::ViaWiFi; }
  bool isReachableViaWWAN() const { return status() == ReachabilityStatus::ViaWWAN; }

  // Checks again soon, off the caller's thread.
  void refresh();
  // Checks every `interval` seconds until stopMonitoring (the first check at once).
  void startMonitoring(double interval = 5);
  void stopMonitoring();
  bool isMonitoring() const;

  // Called on the main loop whenever the status changes (overrides included).
  void setStatusChangeBlock(std::function<void(ReachabilityStatus)> block);

  // Tests and the demo: a fixed answer instead of the check; none returns to checking.
  void setOverride(std::optional<ReachabilityStatus> status);
  // Tests: what the check asks instead of connecting to the server (true: Wi-Fi), called on the
  // check's own thread like the connection; none returns to connecting.
  void setCheck(std::function<bool()> check);
  // As a new process finds it: no override, no replaced check, no monitoring, no block, nothing
  // measured. Starts no check (a check thread reading the environment while tests set it is a
  // data race).
  void reset();

  // One blocking check of host:port (connect time-out in seconds). Public for tests; never call
  // it on the main thread.
  static bool canConnect(const std::string& host, int port, double timeout);

  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

 private:
  Reachability();
  ~Reachability();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
