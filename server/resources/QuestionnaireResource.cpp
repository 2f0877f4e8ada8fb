// The constitution questionnaire (id 1000) and the constitution it gives:
//  - GET  /rest/3.0/solutions/questionnaire/1000/: {"surverContent": the stored answer set}, or {}
//    before the user's first answer;
//  - POST the same with "answer" (JSON text of {"1": n, ..., "7": n}): stored in place of the last
//    one, result {"physical": the letters derived from it};
//  - GET  /rest/3.0/user/info/index/: {"physical": the letters, or "" before the first answer}.
// Refusal: 480101 "测评答案格式错误" when "answer" is not exactly seven integers "1".."7" within
// their questions' option counts; nothing is stored then.
#include "Discovery.h"
#include "Fields.h"
#include "Resources.h"
#include "Status.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace bexo::server {

namespace discovery {

namespace {

// The letters each option (from 1) counts for; "" counts for none. Letters: A balanced, B qi
// deficiency, C yang deficiency, D yin deficiency, E phlegm-damp, F damp-heat, G blood stasis,
// H qi stagnation, I sensitive.
const std::vector<std::vector<std::string_view>>& scoringTable() {
  static const std::vector<std::vector<std::string_view>> table = {
      {"A", "E", "D", "BE"},                                                   // build
      {"C", "F", "E", "D", "A"},                                               // weather
      {"C", "A", "B", "H", "F", "I", "H", "E"},                                // temperament
      {"A", "D", "BC", "F"},                                                   // stool
      {"A", "F", "E", "C"},                                                    // urine
      {"A", "G", "E", "F", "F", "B", "G", "D", "G", "G"},                      // appearance
      {"B", "B", "C", "C", "D", "D", "E", "E", "F", "F", "G", "G", "H", "A"},  // descriptions
  };
  return table;
}

}  // namespace

std::optional<nlohmann::json> parseAnswer(std::string_view text) {
  auto value = parseJson(text);
  if (!value) return std::nullopt;
  JsonFields fields(*value, "answer");
  if (!fields.onlyKnown({"1", "2", "3", "4", "5", "6", "7"})) return std::nullopt;
  nlohmann::json answer = nlohmann::json::object();
  for (std::size_t q = 0; q < kOptionCounts.size(); ++q) {
    const std::string key = std::to_string(q + 1);
    if (auto n = fields.integer(key.c_str(), 0, kOptionCounts[q])) answer[key] = *n;
  }
  if (!fields.ok()) return std::nullopt;
  return answer;
}

std::string constitutionOf(const nlohmann::json& answer) {
  std::array<int, 9> score{};
  const auto& table = scoringTable();
  for (std::size_t q = 0; q < table.size(); ++q) {
    std::int64_t option = answer.value(std::to_string(q + 1), std::int64_t{0});
    if (option < 1 || option > static_cast<std::int64_t>(table[q].size())) continue;
    for (char letter : table[q][static_cast<std::size_t>(option - 1)]) ++score[static_cast<std::size_t>(letter - 'A')];
  }
  // Balanced (A) only when no other constitution shows at all.
  int top = *std::max_element(score.begin() + 1, score.end());
  if (top == 0) return "A";
  int bar = top >= 2 ? 2 : top;
  std::string letters;
  for (std::size_t i = 1; i < score.size(); ++i) {
    if (score[i] < bar) continue;
    if (!letters.empty()) letters += ',';
    letters += static_cast<char>('A' + i);
  }
  return letters;
}

std::string storeAnswer(Db& db, std::int64_t userId, const nlohmann::json& answer, std::int64_t now) {
  std::string letters = constitutionOf(answer);
  db.query(
        "INSERT INTO constitution_answers (user_id, answer, physical, time) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (user_id) DO UPDATE SET answer = excluded.answer, physical = excluded.physical, "
        "time = excluded.time",
        userId, answer.dump(), letters, now)
      .run();
  return letters;
}

}  // namespace discovery

namespace {

Reply storedAnswer(Call& call, Context& ctx) {
  std::string text = ctx.store.transact([&](Db& db) {
    auto st = db.query("SELECT answer FROM constitution_answers WHERE user_id = ?", call.userId);
    return st.step() ? st.text(0) : std::string();
  });
  if (text.empty()) return Reply::ok(nlohmann::json::object());
  return Reply::ok({{"surverContent", nlohmann::json::parse(text, nullptr, false)}});
}

Reply saveAnswer(Call& call, Context& ctx) {
  auto parsed = discovery::parseAnswer(call.param("answer"));
  if (!parsed) return Reply::envelope(status::kBadAnswer, "测评答案格式错误");
  std::int64_t now = ctx.now();
  std::string letters =
      ctx.store.transact([&](Db& db) { return discovery::storeAnswer(db, call.userId, *parsed, now); });
  return Reply::ok({{"physical", letters}}, "提交成功");
}

Reply infoIndex(Call& call, Context& ctx) {
  std::string physical = ctx.store.transact([&](Db& db) {
    auto st = db.query("SELECT physical FROM constitution_answers WHERE user_id = ?", call.userId);
    return st.step() ? st.text(0) : std::string();
  });
  return Reply::ok({{"physical", physical}});
}

}  // namespace

void addQuestionnaireResource(Router& router) {
  std::string path = "/rest/3.0/solutions/questionnaire/" + std::to_string(discovery::kQuestionnaireId) + "/";
  router.api("GET", path, Auth::User, storedAnswer);
  router.api("POST", path, Auth::User, saveAnswer);
  router.api("GET", "/rest/3.0/user/info/index/", Auth::User, infoIndex);
}

}  // namespace bexo::server
