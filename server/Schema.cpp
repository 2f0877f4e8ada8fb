#include "Store.h"

namespace bexo::server {

const std::vector<std::string>& schemaMigrations() {
  static const std::vector<std::string> steps = {
      // 1: accounts, sign-in, invite codes, images, WeChat stand-in, the first content tables.
      R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  phone TEXT UNIQUE,                      -- NULL: no phone bound
  sex TEXT NOT NULL DEFAULT '-1',
  user_name TEXT NOT NULL DEFAULT '',
  portrait TEXT NOT NULL DEFAULT '',
  birthday TEXT NOT NULL DEFAULT '',
  height TEXT NOT NULL DEFAULT '',
  weight TEXT NOT NULL DEFAULT '',
  coin INTEGER NOT NULL DEFAULT 0,
  register_time TEXT NOT NULL,
  third_type TEXT NOT NULL DEFAULT '',
  third_open_id TEXT UNIQUE,              -- NULL: no WeChat account bound
  third_name TEXT NOT NULL DEFAULT '',
  third_sex TEXT NOT NULL DEFAULT '',
  third_portrait TEXT NOT NULL DEFAULT '',
  invite_code TEXT NOT NULL UNIQUE,
  registration_id TEXT NOT NULL DEFAULT ''
);
-- User ids start at 10001.
INSERT INTO sqlite_sequence (name, seq) VALUES ('users', 10000);

CREATE TABLE tokens (
  token TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL,
  superseded INTEGER NOT NULL DEFAULT 0,  -- 1: the user signed in again elsewhere
  created INTEGER NOT NULL
);
CREATE INDEX tokens_user ON tokens (user_id);

CREATE TABLE verification_codes (
  id INTEGER PRIMARY KEY,
  phone TEXT NOT NULL,
  code TEXT NOT NULL,
  kind TEXT NOT NULL,                     -- "sms" or "voice"
  expires INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX verification_codes_phone ON verification_codes (phone);
CREATE INDEX verification_codes_expires ON verification_codes (expires);

CREATE TABLE coin_records (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  coin INTEGER NOT NULL,
  reason TEXT NOT NULL,
  time INTEGER NOT NULL
);
CREATE INDEX coin_records_user ON coin_records (user_id);

CREATE TABLE promo_codes (
  code TEXT PRIMARY KEY,
  coin INTEGER NOT NULL
);

CREATE TABLE invite_redemptions (
  user_id INTEGER PRIMARY KEY,            -- a user redeems one code at most
  code TEXT NOT NULL,
  inviter_id INTEGER,                     -- NULL for a promotion code
  time INTEGER NOT NULL
);

CREATE TABLE images (
  path TEXT PRIMARY KEY,
  content_type TEXT NOT NULL,
  data BLOB NOT NULL,
  time INTEGER NOT NULL
);

CREATE TABLE wechat_tokens (
  access_token TEXT PRIMARY KEY,
  openid TEXT NOT NULL,
  created INTEGER NOT NULL
);

CREATE TABLE wechat_users (
  openid TEXT PRIMARY KEY,
  nickname TEXT NOT NULL,
  sex INTEGER NOT NULL,
  head_path TEXT NOT NULL
);

CREATE TABLE circles (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  icon TEXT NOT NULL DEFAULT ''
);

CREATE TABLE messages (
  id INTEGER PRIMARY KEY,
  circle_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  content TEXT NOT NULL,
  images TEXT NOT NULL DEFAULT '',
  task_info TEXT NOT NULL DEFAULT '',
  time INTEGER NOT NULL
);
CREATE INDEX messages_circle ON messages (circle_id);

CREATE TABLE comments (
  id INTEGER PRIMARY KEY,
  message_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  content TEXT NOT NULL,
  time INTEGER NOT NULL
);
CREATE INDEX comments_message ON comments (message_id);

CREATE TABLE activities (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  coin INTEGER NOT NULL DEFAULT 0,
  time INTEGER NOT NULL
);

CREATE TABLE notices (
  id INTEGER PRIMARY KEY,
  type INTEGER NOT NULL,
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  time INTEGER NOT NULL
);

CREATE TABLE system_messages (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL DEFAULT 0,     -- 0: every user
  type INTEGER NOT NULL,                  -- the push type code, 11 or 14
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  url TEXT NOT NULL DEFAULT '',
  time INTEGER NOT NULL
);
)sql",
  };
  return steps;
}

}  // namespace bexo::server
