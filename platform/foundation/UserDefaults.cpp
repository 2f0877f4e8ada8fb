#include "foundation/UserDefaults.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <mutex>

namespace fnd {

namespace {
// Long enough to batch the changes of one screen, short enough that little is at stake.
constexpr double kFlushDelay = 1.0;
}  // namespace

struct UserDefaults::Impl {
  std::filesystem::path file;
  mutable std::mutex mutex;  // values, dirty, flushTimer, file
  std::mutex writeMutex;     // one write at a time, so an older snapshot never lands last
  Json values = Json::object();
  bool dirty = false;
  std::shared_ptr<Timer> flushTimer;
  bool flushHandedToMain = false;  // a worker's change waits for the main loop to schedule the write
  std::weak_ptr<Impl> self;

  struct Loaded {
    Json values = Json::object();
    bool damaged = false;  // something stood there that is not a defaults file
  };

  static Loaded load(const std::filesystem::path& file) {
    auto text = readFile(file);
    std::error_code ec;
    if (!text && std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found)
      return {};
    auto parsed = text ? parseJson(*text) : std::nullopt;
    if (!parsed || !parsed->is_object()) {
      logf("UserDefaults: ignoring unreadable %s", file.c_str());
      return {Json::object(), true};
    }
    return {std::move(*parsed), false};
  }

  // Called with `mutex` held, on any thread; timers are scheduled on the main thread only.
  void markDirty() {
    dirty = true;
    if (flushTimer && flushTimer->isValid()) return;
    std::weak_ptr<Impl> weak = self;
    if (!isMainThread()) {
      if (flushHandedToMain) return;
      flushHandedToMain = true;
      dispatchMain(weakly(weak, [](const auto& impl) {
        std::lock_guard lock(impl->mutex);
        impl->flushHandedToMain = false;
        if (impl->dirty) impl->markDirty();
      }));
      return;
    }
    flushTimer = Timer::scheduled(
        kFlushDelay, false,
        weakly(weak, [](const auto& impl, Timer&) { impl->flush(); }),
        RunLoopMode::Common);
  }

  bool flush() {
    std::lock_guard writing(writeMutex);
    std::string text;
    std::filesystem::path target;
    {
      std::lock_guard lock(mutex);
      if (!dirty) return true;
      text = compactJson(values);
      target = file;
      dirty = false;
    }
    if (writeFileAtomically(target, text)) return true;
    {
      std::lock_guard lock(mutex);
      // Kept pending for the next change or synchronize, unless the store moved meanwhile.
      if (file == target) dirty = true;
    }
    logf("UserDefaults: could not write %s", target.c_str());
    return false;
  }

  void bind(std::filesystem::path newFile) {
    std::lock_guard writing(writeMutex);
    Loaded loaded = load(newFile);
    std::lock_guard lock(mutex);
    file = std::move(newFile);
    values = std::move(loaded.values);
    // A damaged file is rebuilt by the next synchronize, even one with nothing to change.
    dirty = loaded.damaged;
    if (flushTimer) flushTimer->invalidate();
    flushTimer.reset();
  }
};

namespace {

std::mutex& standardMutex() {
  static std::mutex m;
  return m;
}

// Never destroyed, so worker threads may still use it while the process exits; pending changes
// are written by the exit handler instead.
UserDefaults*& standardInstance() {
  static UserDefaults* instance = nullptr;
  return instance;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  std::lock_guard lock(standardMutex());
  auto& instance = standardInstance();
  if (!instance) {
    instance = new UserDefaults(Paths::home() / "defaults.json");
    std::atexit([] { standardInstance()->synchronize(); });
  }
  return *instance;
}

void UserDefaults::resetStandard() {
  UserDefaults& defaults = standard();
  defaults.synchronize();
  defaults.impl_->bind(Paths::home() / "defaults.json");
}

UserDefaults::UserDefaults(std::filesystem::path file) : impl_(std::make_shared<Impl>()) {
  impl_->self = impl_;
  impl_->file = std::move(file);
  Impl::Loaded loaded = Impl::load(impl_->file);
  impl_->values = std::move(loaded.values);
  impl_->dirty = loaded.damaged;
}

UserDefaults::~UserDefaults() {
  impl_->flush();
  std::lock_guard lock(impl_->mutex);
  if (impl_->flushTimer) impl_->flushTimer->invalidate();
}

std::optional<Json> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  if (const Json* v = member(impl_->values, key)) return *v;
  return std::nullopt;
}

void UserDefaults::setObject(std::string_view key, const Json& value) {
  if (value.is_null()) return removeObjectForKey(key);
  std::lock_guard lock(impl_->mutex);
  auto& values = impl_->values.get_ref<Json::object_t&>();
  auto it = values.find(key);
  if (it != values.end()) {
    if (it->second == value && it->second.type() == value.type()) return;
    it->second = value;
  } else {
    values.emplace(std::string(key), value);
  }
  impl_->markDirty();
}

void UserDefaults::removeObjectForKey(std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  auto& values = impl_->values.get_ref<Json::object_t&>();
  auto it = values.find(key);
  if (it == values.end()) return;
  values.erase(it);
  impl_->markDirty();
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  const Json* v = member(impl_->values, key);
  if (!v || !(v->is_string() || v->is_number() || v->is_boolean())) return std::nullopt;
  return textValue(*v);
}

int64_t UserDefaults::integerForKey(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  return intValue(impl_->values, key);
}

double UserDefaults::doubleForKey(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  return doubleValue(impl_->values, key);
}

bool UserDefaults::boolForKey(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  return boolValue(impl_->values, key);
}

void UserDefaults::setString(std::string_view key, std::string_view value) { setObject(key, Json(std::string(value))); }
void UserDefaults::setInteger(std::string_view key, int64_t value) { setObject(key, Json(value)); }
void UserDefaults::setDouble(std::string_view key, double value) { setObject(key, Json(value)); }
void UserDefaults::setBool(std::string_view key, bool value) { setObject(key, Json(value)); }

bool UserDefaults::synchronize() { return impl_->flush(); }

void UserDefaults::reload() {
  std::filesystem::path file;
  {
    std::lock_guard lock(impl_->mutex);
    file = impl_->file;
  }
  impl_->bind(std::move(file));
}

std::filesystem::path UserDefaults::file() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->file;
}

}  // namespace fnd
