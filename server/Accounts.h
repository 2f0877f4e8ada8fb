// Users, tokens and coins, shared by the resources.
#pragma once

#include "Db.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace bexo::server {

enum class TokenState { Valid, Unknown, Superseded };

TokenState lookupToken(Db& db, std::string_view token, std::int64_t& userId);

// The superseded tokens kept of a user, newest first: a phone signed out by one of the user's last
// few sign-ins elsewhere hears why (450103); an older token is unknown (440101): signed out as well.
inline constexpr std::int64_t kSupersededTokensKept = 4;

// A fresh token for the user. Its earlier tokens are superseded (they answer 450103); of those
// only the newest kSupersededTokensKept stay.
std::string issueToken(Db& db, std::int64_t userId, std::int64_t now);

// A new user with defaults (sex "-1", empty profile, a fresh invite code).
std::int64_t insertUser(Db& db, std::int64_t now);

// The account record of the sign-in reply: the seventeen fields the app archives.
nlohmann::json accountRecord(Db& db, std::int64_t userId, std::string_view token, bool isNew);

// Adds (or with a negative amount takes) coins and writes the record of it.
void addCoins(Db& db, std::int64_t userId, std::int64_t coin, std::string_view reason, std::int64_t now);

std::int64_t coinsOf(Db& db, std::int64_t userId);

// Why a nickname cannot be a user's ("请填写昵称", "昵称不能包含控制字符", "昵称不能超过16个字"), or ""
// when it can: 1-16 UTF-16 units of valid UTF-8, not blank, no control character.
std::string_view nicknameRefusal(std::string_view name);

// "yyyyMMddHHmmss" in China time (UTC+8, no daylight saving).
std::string chinaTimeDigits(std::int64_t epochSeconds);

}  // namespace bexo::server
