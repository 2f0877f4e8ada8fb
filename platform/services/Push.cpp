/*
 * Holds the push client's in-memory state behind one mutex and its lasting values (device token,
 * registration id, badge) in Push.json behind a separate store mutex. The two locks are never held
 * together. registerForRemoteNotificationTypes and start post delayed main-loop blocks that carry
 * the generation they were made in. reset() bumps the generation, so those blocks then do nothing.
 * Remote payloads are queued until a handler exists and are then handed over in arrival order.
 */
#include "services/Push.h"

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "services/StateFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <utility>

namespace svc::Push {

namespace {

// A payload that arrived before a handler was set, with its launch flag.
struct Pending {
  fnd::Json payload;
  bool atLaunch;
};

struct State {
  std::mutex mutex;
  unsigned types = 0;
  std::function<void(const std::string&)> registrationHandler;
  bool started = false;
  std::string key, channel;
  bool production = false;
  std::string deviceToken;
  std::string registrationID;  // set at this run's login
  RemoteHandler remoteHandler;
  std::deque<Pending> pending;
  unsigned generation = 0;  // stale delayed blocks from before reset() do nothing
};

State& state() {
  static State s;
  return s;
}

// Each random_device draw gives 32 bits, which is eight hex digits. A request for 19 digits takes
// three draws, with the last one cut after three digits.
std::string randomHex(std::size_t digits) {
  static const char* hex = "0123456789abcdef";
  std::random_device rd;
  std::string out;
  while (out.size() < digits) {
    uint32_t r = rd();
    for (int k = 0; k < 8 && out.size() < digits; ++k, r >>= 4) out += hex[r & 0xF];
  }
  return out;
}

// Guards read-modify-write of Push.json.
std::mutex& storeMutex() {
  static std::mutex m;
  return m;
}

// A missing, unreadable or non-object file gives an empty object, so the next save starts the file
// afresh.
fnd::Json loadStore() {
  auto json = detail::readJsonFile(detail::stateFile("Push.json"));
  return json && json->is_object() ? *json : fnd::Json::object();
}

void saveStore(const fnd::Json& store) { detail::writeJsonFile(detail::stateFile("Push.json"), store); }

// The stored hex text under `key`, made up the first time.
std::string storedOrNew(const char* key, std::size_t digits) {
  // Loading, changing and saving happen under the store lock, so two callers cannot each make a
  // different value. A stored value of the wrong length is replaced.
  std::lock_guard lock(storeMutex());
  auto store = loadStore();
  std::string value = fnd::textValue(store, key);
  if (value.size() != digits) {
    value = randomHex(digits);
    store[key] = value;
    saveStore(store);
  }
  return value;
}

}  // namespace

void registerForRemoteNotificationTypes(unsigned types) {
  auto& s = state();
  unsigned gen;
  {
    std::lock_guard lock(s.mutex);
    s.types = types;
    // The generation is captured now, so the delayed block can tell whether reset() ran in
    // between.
    gen = s.generation;
  }
  fnd::dispatchAfter(kRegistrationDelay, [gen] {
    auto& s = state();
    std::function<void(const std::string&)> handler;
    {
      std::lock_guard lock(s.mutex);
      // storedOrNew is called only after s.mutex is released, which keeps the two locks from
      // nesting.
      if (gen != s.generation) return;
      handler = s.registrationHandler;
    }
    // The system's token for this device: 32 bytes, stable for the home.
    std::string token = storedOrNew("systemDeviceToken", 64);
    if (handler) handler(token);
  });
}

unsigned registeredTypes() {
  std::lock_guard lock(state().mutex);
  return state().types;
}

void setRegistrationHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard lock(state().mutex);
  state().registrationHandler = std::move(handler);
}

// The launch options are the app's to read; the client keeps nothing of them.
void start(const fnd::Json& /*launchOptions*/, const std::string& key, const std::string& channel,
           bool production) {
  auto& s = state();
  unsigned gen;
  {
    std::lock_guard lock(s.mutex);
    // A second start keeps the first key, channel and mode.
    if (s.started) {
      fnd::log("push: start called twice, ignored");
      return;
    }
    s.started = true;
    s.key = key;
    s.channel = channel;
    s.production = production;
    gen = s.generation;
  }
  fnd::dispatchAfter(kLoginDelay, [gen] {
    auto& s = state();
    // The id is read or made before the generation check, so it is stored in the file even when
    // the check then drops the block.
    std::string id = storedOrNew("registrationID", 19);
    {
      std::lock_guard lock(s.mutex);
      if (gen != s.generation) return;
      s.registrationID = id;
    }
    // The notification is posted outside the lock, so observers may call back into this client.
    fnd::NotificationCenter::defaultCenter().post(kDidLoginNotification, nullptr,
                                                  fnd::Json{{"registrationID", id}});
  });
}

bool isStarted() {
  std::lock_guard lock(state().mutex);
  return state().started;
}
std::string appKey() {
  std::lock_guard lock(state().mutex);
  return state().key;
}
std::string channel() {
  std::lock_guard lock(state().mutex);
  return state().channel;
}
bool isProduction() {
  std::lock_guard lock(state().mutex);
  return state().production;
}

void registerDeviceToken(const std::string& token) {
  std::lock_guard lock(state().mutex);
  state().deviceToken = token;
}

std::string deviceToken() {
  std::lock_guard lock(state().mutex);
  return state().deviceToken;
}

void setBadge(int value) {
  std::lock_guard lock(storeMutex());
  auto store = loadStore();
  // Negative counts are stored as 0: setBadge(-3) stores 0.
  store["badge"] = value < 0 ? 0 : value;
  saveStore(store);
}

void resetBadge() { setBadge(0); }

int badge() {
  std::lock_guard lock(storeMutex());
  return static_cast<int>(fnd::intValue(loadStore(), "badge"));
}

std::string registrationID() {
  std::lock_guard lock(state().mutex);
  return state().registrationID;
}

void setRemoteNotificationHandler(RemoteHandler handler) {
  auto& s = state();
  bool flush;
  {
    std::lock_guard lock(s.mutex);
    s.remoteHandler = std::move(handler);
    // The queue is flushed only when a non-null handler arrives and payloads are waiting.
    flush = s.remoteHandler && !s.pending.empty();
  }
  if (!flush) return;
  fnd::dispatchMain([] {
    auto& s = state();
    // The loop takes one payload per lock and calls the handler unlocked, so the handler may call
    // deliver. Payloads queued meanwhile are drained by the same loop. If the handler is cleared,
    // the loop stops and the rest stay queued.
    while (true) {
      Pending next;
      RemoteHandler handler;
      {
        std::lock_guard lock(s.mutex);
        if (!s.remoteHandler || s.pending.empty()) return;
        next = std::move(s.pending.front());
        s.pending.pop_front();
        handler = s.remoteHandler;
      }
      handler(next.payload, next.atLaunch);
    }
  });
}

void deliver(const fnd::Json& payload, bool atLaunch) {
  auto& s = state();
  RemoteHandler handler;
  {
    std::lock_guard lock(s.mutex);
    // Behind earlier payloads still waiting for their hand-over, to keep the order.
    if (!s.remoteHandler || !s.pending.empty()) {
      s.pending.push_back({payload, atLaunch});
      return;
    }
    handler = s.remoteHandler;
  }
  // The handler is called at once on the main thread; otherwise a copy of the handler and payload
  // is posted to the main loop.
  if (fnd::isMainThread())
    handler(payload, atLaunch);
  else
    fnd::dispatchMain([handler, payload, atLaunch] { handler(payload, atLaunch); });
}

void reset() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.types = 0;
  s.registrationHandler = nullptr;
  s.started = false;
  s.key.clear();
  s.channel.clear();
  s.production = false;
  s.deviceToken.clear();
  s.registrationID.clear();
  s.remoteHandler = nullptr;
  s.pending.clear();
  // Bumping the generation makes delayed registration and login blocks from before this call
  // return early.
  ++s.generation;
}

}  // namespace svc::Push

namespace svc {
namespace {
const bool pushResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] {
  Push::reset();
});
}  // namespace
}  // namespace svc
