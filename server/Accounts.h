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

// A fresh token for the user; every earlier token of the user now answers 450103.
std::string issueToken(Db& db, std::int64_t userId, std::int64_t now);

// A new user with defaults (sex "-1", empty profile, a fresh invite code).
std::int64_t insertUser(Db& db, std::int64_t now);

// The account record of the sign-in reply: the seventeen fields the app archives.
nlohmann::json accountRecord(Db& db, std::int64_t userId, std::string_view token, bool isNew);

// Adds (or with a negative amount takes) coins and writes the record of it.
void addCoins(Db& db, std::int64_t userId, std::int64_t coin, std::string_view reason, std::int64_t now);

std::int64_t coinsOf(Db& db, std::int64_t userId);

// "yyyyMMddHHmmss" in China time (UTC+8, no daylight saving).
std::string chinaTimeDigits(std::int64_t epochSeconds);

}  // namespace bexo::server
