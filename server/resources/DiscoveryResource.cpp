// The discovery reply: GET /rest/3.0/found/ →
//   {"infos": the two newest health-assistant notices [{i, u, c, coin, t}] (`coin` and `t` numbers,
//             `t` the digits yyyyMMddHHmm in China time),
//    "questionnaires": the header's entries [{ot, sid, i, n, u, mp, d}],
//    "healths": the service groups [{tid, tn, open, ss: [entries]}] in order,
//    "banners": [{i, u}], the task home's banners, for the older discovery page}.
// Links stored as "{origin}..." come back absolute, on the address the request came to.
#include "Discovery.h"
#include "Resources.h"

#include <nlohmann/json.hpp>

namespace bexo::server {

namespace {

constexpr std::int64_t kNewestInfos = 2;

nlohmann::json entryRecord(const Stmt& st, const Call& call) {
  return {{"ot", st.i64(0)},
          {"sid", std::to_string(st.i64(1))},
          {"i", st.text(2)},
          {"n", st.text(3)},
          {"u", discovery::resolveLink(st.text(4), call)},
          {"mp", st.text(5)},
          {"d", st.text(6)}};
}

constexpr std::string_view kEntryColumns = "SELECT ot, id, icon, name, url, mp, description FROM discovery_entries ";

Reply found(Call& call, Context& ctx) {
  return Reply::ok(ctx.store.transact([&](Db& db) {
    nlohmann::json infos = nlohmann::json::array();
    auto st = db.query(
        "SELECT image, url, content, coin, time FROM notices WHERE type = ? AND user_id IN (0, ?) "
        "ORDER BY time DESC, id DESC LIMIT ?",
        discovery::kHealthNotice, call.userId, kNewestInfos);
    while (st.step()) infos.push_back(discovery::noticeRecord(st, 0, call, discovery::NoticeForm::Discovery));

    nlohmann::json questionnaires = nlohmann::json::array();
    auto qs = db.query(std::string(kEntryColumns) + "WHERE group_id = 0 ORDER BY position, id");
    while (qs.step()) questionnaires.push_back(entryRecord(qs, call));

    nlohmann::json healths = nlohmann::json::array();
    std::vector<std::pair<std::int64_t, nlohmann::json>> groups;
    auto gs = db.query("SELECT id, name, open FROM discovery_groups ORDER BY position, id");
    while (gs.step()) {
      groups.push_back({gs.i64(0), {{"tid", gs.i64(0)}, {"tn", gs.text(1)}, {"open", gs.i64(2) != 0}}});
    }
    for (auto& [id, group] : groups) {
      nlohmann::json services = nlohmann::json::array();
      auto ss = db.query(std::string(kEntryColumns) + "WHERE group_id = ? ORDER BY position, id", id);
      while (ss.step()) services.push_back(entryRecord(ss, call));
      group["ss"] = std::move(services);
      healths.push_back(std::move(group));
    }

    nlohmann::json banners = nlohmann::json::array();
    auto bs = db.query("SELECT id, image FROM banners ORDER BY position, id");
    while (bs.step()) {
      banners.push_back(
          {{"i", bs.text(1)}, {"u", call.origin + "/rest/3.0/banner/" + std::to_string(bs.i64(0)) + "/"}});
    }
    return nlohmann::json{
        {"infos", infos}, {"questionnaires", questionnaires}, {"healths", healths}, {"banners", banners}};
  }));
}

}  // namespace

void addDiscoveryResource(Router& router) { router.api("GET", "/rest/3.0/found/", Auth::User, found); }

}  // namespace bexo::server
