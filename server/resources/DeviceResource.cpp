// The phone and the partner devices and applications: task sources, the device list, binding.
//  - GET /rest/3.0/device/list/ {task_id}: [{"device": [device]}], the task's sources, the phone
//    first; status 0 not bound, 1 bound, 2 the task's source in use (the phone is always bound);
//  - GET /rest/3.0/device/list/ without task_id: the partners by group, [{"task_type_id",
//    "task_type_name", "open", "device": [device]}], status 0 or 1; a group of a task lists that
//    task's partner sources, so the list and the sources agree;
//    device: {"app_name","device_desc","bind_type","device_jump_url","device_name","param_name",
//    "device_title","device_id","device_logo","app_addr","device_function","status"};
//  - PUT /rest/3.0/task/user/device/ {device_id, task_id}: the task's source becomes that bound device;
//  - POST /rest/3.0/device/bind/ {device_id, code}: binds a partner with a code from its page;
//  - GET /rest/3.0/device/auth/<id>/: the partner's authorisation page (HTML, unsigned), whose link
//    "同意授权" goes to .../agree/, which mints a one-time code and redirects (302) to the partner's
//    return link .../callback/?<query> carrying it under "param_name" among other parameters (see
//    devices.callback); the app catches that link and sends the code to the bind call. The return
//    link itself answers a plain page, for a browser nobody catches.
// Refusals (see Status.h): 450201 task, 450204 not joined, 450501 device, 450502 not bound,
// 490201 bound already, 490202 code.
#include "Resources.h"
#include "Status.h"
#include "Tasks.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace bexo::server {

namespace {


constexpr std::int64_t kCodeLifetime = 10 * 60;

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

std::string replaceAll(std::string text, std::string_view key, std::string_view value) {
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

constexpr std::string_view kDeviceColumns =
    "id, name, title, description, logo, param_name, app_name, app_addr, bind_type, function";

// One device record of the list replies, from a row of kDeviceColumns.
nlohmann::json deviceRecord(const Stmt& st, const std::string& origin, int state) {
  std::int64_t did = st.i64(0);
  return {{"app_name", st.text(6)},
          {"device_desc", st.text(3)},
          {"bind_type", st.i64(8)},
          {"device_jump_url", origin + authPath(did)},
          {"device_name", st.text(1)},
          {"param_name", st.text(5)},
          {"device_title", st.text(2)},
          {"device_id", did},
          {"device_logo", st.text(4)},
          {"app_addr", st.text(7)},
          {"device_function", st.text(9)},
          {"status", state}};
}

nlohmann::json taskSources(Db& db, const Call& call, std::int64_t taskId) {
  std::int64_t source = tasks::sourceOf(db, call.userId, taskId);
  nlohmann::json devices = nlohmann::json::array();
  auto st = db.query("SELECT " + std::string(kDeviceColumns) +
                         " FROM devices WHERE id = ? OR id IN (SELECT did FROM device_tasks WHERE task_id = ?) "
                         "ORDER BY id != ?, position, id",
                     tasks::kPhoneDevice, taskId, tasks::kPhoneDevice);
  while (st.step()) {
    std::int64_t did = st.i64(0);
    int state = did == source ? 2 : bound(db, call.userId, did) ? 1 : 0;
    devices.push_back(deviceRecord(st, call.origin, state));
  }
  return nlohmann::json::array({{{"device", devices}}});
}

nlohmann::json groups(Db& db, const Call& call) {
  nlohmann::json out = nlohmann::json::array();
  auto g = db.query("SELECT id, name, task_id, open FROM device_groups ORDER BY position, id");
  while (g.step()) {
    std::int64_t groupId = g.i64(0), taskId = g.i64(2);
    nlohmann::json devices = nlohmann::json::array();
    auto st = db.query("SELECT " + std::string(kDeviceColumns) +
                           " FROM devices WHERE id != ? AND (id IN (SELECT did FROM device_tasks WHERE task_id = ? "
                           "AND task_id != 0) OR id IN (SELECT did FROM device_group_members WHERE group_id = ?)) "
                           "ORDER BY position, id",
                       tasks::kPhoneDevice, taskId, groupId);
    while (st.step()) devices.push_back(deviceRecord(st, call.origin, bound(db, call.userId, st.i64(0)) ? 1 : 0));
    out.push_back({{"task_type_id", groupId},
                   {"task_type_name", g.text(1)},
                   {"open", g.i64(3) != 0},
                   {"device", std::move(devices)}});
  }
  return out;
}

Reply list(Call& call, Context& ctx) {
  if (!call.has("task_id")) {
    return answer(ctx.store.transact([&](Db& db) -> Outcome { return groups(db, call); }));
  }
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
    return taskSources(db, call, taskId);
  }));
}

Reply switchSource(Call& call, Context& ctx) {
  std::int64_t taskId = tasks::parseId(call.param("task_id"));
  std::int64_t did = tasks::parseId(call.param("device_id"));
  return answer(ctx.store.transact([&](Db& db) -> Outcome {
    if (auto refusal = tasks::checkJoined(db, call.userId, taskId)) return *refusal;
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
    if (bound(db, call.userId, did)) return Refusal{status::kAlreadyBound, "您已绑定过该设备"};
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
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT name, description, logo FROM devices WHERE id = ?", did);
    if (!st.step()) return std::nullopt;
    std::string name = st.text(0);
    if (did == tasks::kPhoneDevice)
      return htmlCardsPage(name, st.text(2), htmlCard("<p>手机无需绑定，可直接开启使用。</p>"));
    std::string agree = call.origin + authPath(did) + "agree/";
    return htmlCardsPage(name + "授权", st.text(2),
                         htmlCard("<p>" + htmlEscape(st.text(1)) + "</p><p>Bexo申请读取你在" + htmlEscape(name) +
                                  "记录的运动与健康数据。</p>") +
                             htmlCard("<p style=\"text-align:center; font-size:18px\"><b><a href=\"" +
                                      htmlEscape(agree) + "\">同意授权</a></b></p>"));
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

// The partner's consent: a fresh code, handed back through the partner's return link.
Reply agree(Call& call, Context& ctx) {
  std::int64_t did = call.pathId("id");
  std::int64_t now = ctx.now();
  auto location = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT param_name, callback FROM devices WHERE id = ? AND id != ?", did, tasks::kPhoneDevice);
    if (!st.step()) return std::nullopt;
    db.query("DELETE FROM device_codes WHERE expires < ?", now).run();
    std::string code;
    do {
      code = randomText(12, "0123456789abcdefghijklmnopqrstuvwxyz");
    } while (db.scalar(0, "SELECT COUNT(*) FROM device_codes WHERE code = ?", code));
    db.query("INSERT INTO device_codes (code, did, expires) VALUES (?, ?, ?)", code, did, now + kCodeLifetime).run();
    std::string query = replaceAll(replaceAll(st.text(1), "{param}", percentEncode(st.text(0))), "{code}", code);
    return call.origin + authPath(did) + "callback/?" + query;
  });
  return location ? Reply::redirect(std::move(*location)) : missingPage();
}

Reply callback(Call& call, Context& ctx) {
  auto page = ctx.store.transact([&](Db& db) -> std::optional<std::string> {
    auto st = db.query("SELECT name, logo FROM devices WHERE id = ?", call.pathId("id"));
    if (!st.step()) return std::nullopt;
    return htmlCardsPage(st.text(0) + "授权", st.text(1), htmlCard("<p>授权成功，请返回Bexo完成绑定。</p>"));
  });
  return page ? Reply::html(std::move(*page)) : missingPage();
}

}  // namespace

void addDeviceResource(Router& router) {
  router.api("GET", "/rest/3.0/device/list/", Auth::User, list);
  router.api("PUT", "/rest/3.0/task/user/device/", Auth::User, switchSource);
  router.api("POST", "/rest/3.0/device/bind/", Auth::User, bind);
  router.page("/rest/3.0/device/auth/{id}/", authPage);
  router.page("/rest/3.0/device/auth/{id}/agree/", Access::Write, agree);  // makes a code
  router.page("/rest/3.0/device/auth/{id}/callback/", callback);
}

}  // namespace bexo::server
