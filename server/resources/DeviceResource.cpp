// Data sources of a task: the phone and the partner devices and applications.
//  - GET /rest/3.0/device/list/ {task_id}: [{"device": [{"device_id","device_name","device_title",
//    "device_desc","device_logo","device_jump_url","param_name","status"}]}], the phone first; status
//    0 not bound, 1 bound, 2 the task's source in use (the phone is always bound);
//  - PUT /rest/3.0/task/user/device/ {device_id, task_id}: the task's source becomes that bound device;
//  - POST /rest/3.0/device/bind/ {device_id, code}: binds a partner with a code from its page;
//  - GET /rest/3.0/device/auth/<id>/: the partner's authorisation page (HTML, unsigned), whose link
//    returns to /rest/3.0/device/auth/<id>/done/ with a fresh one-time code under the partner's
//    "param_name"; the app catches that link and sends the code to the bind call.
// Refusals (see Status.h): 450201 task, 450204 not joined, 450501 device, 450502 not bound, 490201 code.
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace bexo::server {

namespace {

using tasks::answer;
using tasks::Outcome;
using tasks::Refusal;

constexpr std::int64_t kCodeLifetime = 10 * 60;

std::optional<Refusal> checkJoined(Db& db, std::int64_t userId, std::int64_t taskId) {
  if (taskId == 0 || !db.scalar(0, "SELECT COUNT(*) FROM tasks WHERE id = ?", taskId)) {
    return Refusal{status::kUnknownTask, status::kUnknownTaskMsg};
  }
  if (!tasks::joined(db, userId, taskId)) return Refusal{status::kNotJoined, status::kNotJoinedMsg};
  return std::nullopt;
}

// The phone serves every task; a partner the tasks it is listed for.
bool servesTask(Db& db, std::int64_t did, std::int64_t taskId) {
  if (!db.scalar(0, "SELECT COUNT(*) FROM devices WHERE id = ?", did)) return false;
  return did == tasks::kPhoneDevice ||
         db.scalar(0, "SELECT COUNT(*) FROM device_tasks WHERE did = ? AND task_id = ?", did, taskId) != 0;
}

bool bound(Db& db, std::int64_t userId, std::int64_t did) {
  return did == tasks::kPhoneDevice ||
         db.scalar(0, "SELECT COUNT(*) FROM user_devices WHERE user_id = ? AND did = ?", userId, did) != 0;
}

std::string authPath(std::int64_t did) { return "/rest/3.0/device/auth/" + std::to_string(did) + "/"; }

Reply list(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = checkJoined(db, call.userId, taskId)) return *refusal;
    std::int64_t source = tasks::sourceOf(db, call.userId, taskId);
    nlohmann::json devices = nlohmann::json::array();
    auto st = db.query(
        "SELECT id, name, title, description, logo, param_name FROM devices "
        "WHERE id = ? OR id IN (SELECT did FROM device_tasks WHERE task_id = ?) "
        "ORDER BY id != ?, position, id",
        tasks::kPhoneDevice, taskId, tasks::kPhoneDevice);
    while (st.step()) {
      std::int64_t did = st.i64(0);
      int state = did == source ? 2 : bound(db, call.userId, did) ? 1 : 0;
      devices.push_back({{"device_id", did},
                         {"device_name", st.text(1)},
                         {"device_title", st.text(2)},
                         {"device_desc", st.text(3)},
                         {"device_logo", st.text(4)},
                         {"device_jump_url", call.origin + authPath(did)},
                         {"param_name", st.text(5)},
                         {"status", state}});
    }
    return nlohmann::json::array({{{"device", devices}}});
  }));
}

Reply switchSource(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::int64_t did = tasks::parseId(call.param("device_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = checkJoined(db, call.userId, taskId)) return *refusal;
    if (!servesTask(db, did, taskId)) return Refusal{status::kUnknownDevice, status::kUnknownDeviceMsg};
    if (!bound(db, call.userId, did)) return Refusal{status::kDeviceNotBound, "请先绑定该设备"};
    db.query(
          "INSERT INTO task_sources (user_id, task_id, did, name) VALUES (?, ?, ?, (SELECT name FROM devices WHERE id = ?)) "
          "ON CONFLICT (user_id, task_id) DO UPDATE SET did = excluded.did, name = excluded.name",
          call.userId, taskId, did, did)
        .run();
    return nlohmann::json::object();
  }),
                "修改成功");
}

Reply bind(Call& call, Context& ctx) {
  std::int64_t did = tasks::parseId(call.param("device_id"));
  const std::string& code = call.param("code");
  std::int64_t now = ctx.now();
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    auto device = db.query("SELECT name FROM devices WHERE id = ?", did);
    if (did == 0 || !device.step()) return Refusal{status::kUnknownDevice, status::kUnknownDeviceMsg};
    nlohmann::json result = {{"device_id", did}, {"device_name", device.text(0)}};
    if (did == tasks::kPhoneDevice) return result;  // always bound
    if (code.empty() || !db.scalar(0, "SELECT COUNT(*) FROM device_codes WHERE code = ? AND did = ? AND used = 0 "
                                      "AND expires >= ?",
                                   code, did, now)) {
      return Refusal{status::kBindRefused, "授权失败，请重新授权"};
    }
    db.query("UPDATE device_codes SET used = 1 WHERE code = ?", code).run();
    db.query("INSERT OR IGNORE INTO user_devices (user_id, did, time) VALUES (?, ?, ?)", call.userId, did, now).run();
    return result;
  }),
                "绑定成功");
}

Reply authPage(Call& call, Context& ctx) {
  std::int64_t did = call.pathId("id");
  std::int64_t now = ctx.now();
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT name, description, param_name FROM devices WHERE id = ?", did);
    if (!st.step()) return std::nullopt;
    std::string name = st.text(0);
    if (did == tasks::kPhoneDevice) return htmlPage(name, "<p>手机无需绑定，可直接开启使用。</p>");
    db.query("DELETE FROM device_codes WHERE expires < ?", now).run();
    std::string code;
    do {
      code = randomText(12, "0123456789abcdefghijklmnopqrstuvwxyz");
    } while (db.scalar(0, "SELECT COUNT(*) FROM device_codes WHERE code = ?", code));
    db.query("INSERT INTO device_codes (code, did, expires) VALUES (?, ?, ?)", code, did, now + kCodeLifetime).run();
    std::string back = call.origin + authPath(did) + "done/?" + percentEncode(st.text(2)) + "=" + code;
    return htmlPage(name + "授权", "<p>" + htmlEscape(st.text(1)) + "</p><p>Bexo申请读取你在" + htmlEscape(name) +
                                       "记录的运动与健康数据。</p><p><a href=\"" + htmlEscape(back) +
                                       "\">同意授权</a></p>");
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

Reply authDone(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT name FROM devices WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    return htmlPage(st.text(0) + "授权", "<p>授权成功，请返回Bexo完成绑定。</p>");
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

}  // namespace

void addDeviceResource(Router& router) {
  router.api("GET", "/rest/3.0/device/list/", Auth::User, list);
  router.api("PUT", "/rest/3.0/task/user/device/", Auth::User, switchSource);
  router.api("POST", "/rest/3.0/device/bind/", Auth::User, bind);
  router.page("/rest/3.0/device/auth/{id}/", authPage);
  router.page("/rest/3.0/device/auth/{id}/done/", authDone);
}

}  // namespace bexo::server
