// What the discovery resources, their pages and the demo seed share: stored links, notice
// records and the constitution questionnaire's answer rules.
#pragma once

#include "Db.h"
#include "Router.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bexo::server::discovery {

// Stored links that must point at this server begin with this marker; it becomes the origin the
// request came to, so a link works on whatever port or name the client used.
inline constexpr std::string_view kOriginMarker = "{origin}";
std::string resolveLink(std::string_view stored, const Call& call);

// Notice types of GET /rest/3.0/notice/ (coin activity, health assistant, activity, system).
inline constexpr int kCoinNotice = 11;
inline constexpr int kHealthNotice = 12;
inline constexpr int kActivityNotice = 13;
inline constexpr int kSystemNotice = 14;

// The notice record {i, u, c, coin, t} of the row (image, url, content, coin, time) of `st`,
// starting at column `first`. The notice list gives `coin` and `t` as text; the discovery
// reply gives both as numbers.
enum class NoticeForm { List, Discovery };
nlohmann::json noticeRecord(const Stmt& st, int first, const Call& call, NoticeForm form);

// The constitution questionnaire: seven questions, each with its option count.
inline constexpr std::array<int, 7> kOptionCounts = {4, 5, 8, 4, 4, 10, 14};
inline constexpr std::int64_t kQuestionnaireId = 1000;

// The answer set in its stored form (keys "1".."7", integers 0..count), or none when `text` is
// not exactly that.
std::optional<nlohmann::json> parseAnswer(std::string_view text);

// The constitution letters ("A".."I", comma-joined) of a valid answer set.
std::string constitutionOf(const nlohmann::json& answer);

// Stores the answer set and its letters as the user's; returns the letters.
std::string storeAnswer(Db& db, std::int64_t userId, const nlohmann::json& answer, std::int64_t now);

}  // namespace bexo::server::discovery

namespace bexo::server::partner {

// The documents' data as built into the server (resources/PartnerScene.json).
std::string_view builtInData();

// Reads `text` as that data and checks it whole, as the server does at start: a fault throws
// std::runtime_error naming where it is.
void checkData(std::string_view text);

// Paths of every picture the partner's documents name, for the seed to draw.
std::vector<std::string> picturePaths();

}  // namespace bexo::server::partner
