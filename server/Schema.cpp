/*
 * Defines the database schema as an ordered list of SQL scripts, one per step, each labelled with
 * its step number. Later steps build on earlier ones: they add columns to tables created before,
 * fill or rewrite rows that earlier steps seeded, and add indexes for newer queries. The seeding
 * code relies on these steps as well: it reads goods 1, 5 and 6 and writes message_deliveries,
 * aio_reports and system_messages.icon, none of which exist until step 10. runOnce relies on step
 * 14's submissions table and step 16's digest column.
 */
#include "Store.h"

namespace bexo::server {

// Returns the same vector on every call. The function-local static is built on the first call, and
// C++ runs that initialisation once even when several threads call in together. Entry 0 holds step
// 1 and entry 16 holds step 17, so each index plus one gives the number in that step's comment.
const std::vector<std::string>& schemaMigrations() {
  // Step 1 inserts into sqlite_sequence just after creating users, the first AUTOINCREMENT table,
  // because SQLite creates sqlite_sequence only at that point; with seq set to 10000, the first
  // user gets id 10001. Step 4 seeds goods 1 to 4. Step 10 adds goods 5 and 6 at position 0, fills
  // the descriptions of goods 1 to 4, and rewrites a birthday from "yyyy-MM-dd" to "yyyyMMdd" only
  // when the GLOB matches exactly that shape, leaving any other value as it was.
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
      // 2: the task catalogue, joined tasks, daily sign-ins, reminders, banners, status flags.
      R"sql(
CREATE TABLE task_groups (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  position INTEGER NOT NULL
);

CREATE TABLE task_types (
  id INTEGER PRIMARY KEY,
  group_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  position INTEGER NOT NULL
);

CREATE TABLE tasks (
  id INTEGER PRIMARY KEY,
  type_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  icon TEXT NOT NULL DEFAULT '',
  remind_msg TEXT NOT NULL DEFAULT '',    -- the text of its reminders
  circle_id INTEGER NOT NULL DEFAULT 0,
  is_new INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL,
  default_target INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tasks_type ON tasks (type_id);

CREATE TABLE target_groups (
  id INTEGER PRIMARY KEY,
  task_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  position INTEGER NOT NULL
);
CREATE INDEX target_groups_task ON target_groups (task_id);

CREATE TABLE targets (
  id INTEGER PRIMARY KEY,
  task_id INTEGER NOT NULL,
  group_id INTEGER NOT NULL,
  type_id INTEGER NOT NULL,               -- 1003..1009 choose the app's check-in panel
  description TEXT NOT NULL,
  value TEXT NOT NULL,
  unit TEXT NOT NULL,
  coin INTEGER NOT NULL,
  remind_time TEXT NOT NULL,              -- default reminder time, "HH:mm"
  days TEXT NOT NULL,                     -- default reminder weekdays, Monday first
  position INTEGER NOT NULL
);
CREATE INDEX targets_task ON targets (task_id);

CREATE TABLE user_tasks (
  user_id INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  target_id INTEGER NOT NULL,
  next_target_id INTEGER,                 -- a changed target, in force from next_from
  next_from TEXT,                         -- "yyyyMMdd" in China time
  joined_day TEXT NOT NULL,
  last_days INTEGER NOT NULL DEFAULT 0,
  target_days INTEGER NOT NULL DEFAULT 0,
  coin INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL,              -- the order the home lists them in
  PRIMARY KEY (user_id, task_id)
);

CREATE TABLE sign_ins (
  user_id INTEGER NOT NULL,
  day TEXT NOT NULL,                      -- "yyyyMMdd" in China time
  run INTEGER NOT NULL,                   -- consecutive days, this one included
  coin INTEGER NOT NULL,
  time INTEGER NOT NULL,
  PRIMARY KEY (user_id, day)
);

CREATE TABLE reminders (
  ct TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  target_id INTEGER NOT NULL,
  voice_id INTEGER NOT NULL DEFAULT -1,
  days TEXT NOT NULL,
  time TEXT NOT NULL,                     -- three or four digits as sent
  status TEXT NOT NULL DEFAULT '1',
  msg TEXT NOT NULL,
  created INTEGER NOT NULL
);
CREATE INDEX reminders_user_task ON reminders (user_id, task_id);

CREATE TABLE task_sources (
  user_id INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  did INTEGER NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (user_id, task_id)
);

CREATE TABLE banners (
  id INTEGER PRIMARY KEY,
  image TEXT NOT NULL,
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  position INTEGER NOT NULL
);

CREATE TABLE user_flags (
  user_id INTEGER PRIMARY KEY,
  info INTEGER NOT NULL DEFAULT 0,        -- 1: unread messages
  activity INTEGER NOT NULL DEFAULT 0,    -- non-zero: news among the prize activities
  aio INTEGER NOT NULL DEFAULT 0          -- unread health reports
);
)sql",
      // 3: habit labels and the tasks they suggest.
      R"sql(
CREATE TABLE habit_labels (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  colour TEXT NOT NULL,                   -- six hex digits
  position INTEGER NOT NULL
);

CREATE TABLE label_targets (
  label_id INTEGER NOT NULL,
  target_id INTEGER NOT NULL,             -- the target a suggestion joins with
  position INTEGER NOT NULL,
  PRIMARY KEY (label_id, target_id)
);

CREATE TABLE user_labels (
  user_id INTEGER NOT NULL,
  label_id INTEGER NOT NULL,
  PRIMARY KEY (user_id, label_id)
);
)sql",
      // 4: the coin shop's goods.
      R"sql(
CREATE TABLE goods (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  coin INTEGER NOT NULL,                  -- price in coins
  position INTEGER NOT NULL
);
INSERT INTO goods (id, name, coin, position) VALUES
  (1, '运动水杯', 300, 1),
  (2, '瑜伽垫', 800, 2),
  (3, '计步手环', 1500, 3),
  (4, '健康体检套餐', 3000, 4);
)sql",
      // 5: day records, coin claims, partner devices and their bindings.
      R"sql(
CREATE TABLE task_days (
  user_id INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  day TEXT NOT NULL,                      -- "yyyyMMdd" in China time; riding: the week's Monday
  target_id INTEGER NOT NULL,             -- the target in force that day
  dv INTEGER NOT NULL DEFAULT 0,          -- steps, minutes or check-ins
  d REAL NOT NULL DEFAULT 0,              -- kilometres
  c REAL NOT NULL DEFAULT 0,              -- kilocalories
  f INTEGER NOT NULL DEFAULT 0,           -- meals: breakfast, lunch and dinner photographed
  s INTEGER NOT NULL DEFAULT 0,
  dinner INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, task_id, day)
);

CREATE TABLE device_days (
  user_id INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  did INTEGER NOT NULL,
  day TEXT NOT NULL,
  target_id INTEGER NOT NULL,
  dv INTEGER NOT NULL DEFAULT 0,
  d REAL NOT NULL DEFAULT 0,
  c REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, task_id, did, day)
);

CREATE TABLE coin_claims (
  user_id INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  day TEXT NOT NULL,                      -- the day (riding: the Monday) whose coins were taken
  coin INTEGER NOT NULL,
  time INTEGER NOT NULL,
  PRIMARY KEY (user_id, task_id, day)
);

CREATE TABLE devices (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  title TEXT NOT NULL,
  description TEXT NOT NULL,
  logo TEXT NOT NULL,                     -- a path on the image host
  param_name TEXT NOT NULL,               -- the code's name in the partner page's return link
  position INTEGER NOT NULL
);

CREATE TABLE device_tasks (
  did INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  PRIMARY KEY (did, task_id)
);

CREATE TABLE user_devices (
  user_id INTEGER NOT NULL,
  did INTEGER NOT NULL,
  time INTEGER NOT NULL,
  PRIMARY KEY (user_id, did)
);

CREATE TABLE device_codes (
  code TEXT PRIMARY KEY,
  did INTEGER NOT NULL,
  expires INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
)sql",
      // 6: tap check-ins, posts that check a task in, the PK's offers and results.
      R"sql(
CREATE TABLE check_ins (
  user_id INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  day TEXT NOT NULL,                      -- "yyyyMMdd" in China time
  time INTEGER NOT NULL
);
CREATE INDEX check_ins_day ON check_ins (user_id, task_id, day);

ALTER TABLE messages ADD COLUMN from_check_in INTEGER NOT NULL DEFAULT 0;  -- 1: a panel's photo check-in

CREATE TABLE pk_offers (
  user_id INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  day TEXT NOT NULL,
  opponent_id INTEGER NOT NULL,           -- a user the opponent list offered that day
  PRIMARY KEY (user_id, task_id, day, opponent_id)
);

CREATE TABLE pk_results (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  task_id INTEGER NOT NULL,
  day TEXT NOT NULL,
  opponent_id INTEGER NOT NULL,
  is_win INTEGER NOT NULL,
  time INTEGER NOT NULL
);
CREATE INDEX pk_results_day ON pk_results (user_id, task_id, day);
)sql",
      // 7: the health circle: circle initials, feed order, replies, praises, notices, daily post rewards.
      R"sql(
ALTER TABLE circles ADD COLUMN initial TEXT NOT NULL DEFAULT '';
ALTER TABLE circles ADD COLUMN position INTEGER NOT NULL DEFAULT 0;

-- Feeds run newest first by (time, id); a user's posts in one circle the same way.
CREATE INDEX messages_feed ON messages (circle_id, time, id);
CREATE INDEX messages_user ON messages (user_id, circle_id, time, id);

ALTER TABLE comments ADD COLUMN reply_to INTEGER NOT NULL DEFAULT -1;  -- the answered user; -1: none

CREATE TABLE praises (
  message_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  time INTEGER NOT NULL,
  PRIMARY KEY (message_id, user_id)
);

CREATE TABLE circle_notices (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,               -- whose post was acted on (or whose comment was answered)
  message_id INTEGER NOT NULL,
  actor_id INTEGER NOT NULL,
  kind INTEGER NOT NULL,                  -- 1 praise, 2 comment, 3 reply
  comment_id INTEGER NOT NULL DEFAULT 0,  -- the comment of kinds 2 and 3
  time INTEGER NOT NULL
);
CREATE INDEX circle_notices_user ON circle_notices (user_id, time);
CREATE INDEX circle_notices_message ON circle_notices (message_id);

CREATE TABLE post_rewards (
  user_id INTEGER NOT NULL,
  day TEXT NOT NULL,                      -- "yyyyMMdd" in China time
  message_id INTEGER NOT NULL,
  PRIMARY KEY (user_id, day)
);
)sql",
      // 8: discovery: notice links, pictures, coins and owners; service groups and entries; constitution answers.
      R"sql(
ALTER TABLE notices ADD COLUMN user_id INTEGER NOT NULL DEFAULT 0;  -- 0: every user
ALTER TABLE notices ADD COLUMN image TEXT NOT NULL DEFAULT '';
ALTER TABLE notices ADD COLUMN url TEXT NOT NULL DEFAULT '';       -- "{origin}..." absolute, else relative; '': none
ALTER TABLE notices ADD COLUMN coin INTEGER NOT NULL DEFAULT 0;
CREATE INDEX notices_list ON notices (type, time, id);

CREATE TABLE discovery_groups (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  position INTEGER NOT NULL,
  open INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE discovery_entries (
  id INTEGER PRIMARY KEY,
  group_id INTEGER NOT NULL,              -- 0: a questionnaire of the discovery header
  position INTEGER NOT NULL,
  ot INTEGER NOT NULL DEFAULT 0,
  icon TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL,
  url TEXT NOT NULL DEFAULT '',           -- as notices.url; other texts are passed on as they are
  mp TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL DEFAULT ''           -- the entry's page
);

CREATE TABLE constitution_answers (
  user_id INTEGER PRIMARY KEY,
  answer TEXT NOT NULL,                   -- {"1": n, ..., "7": n}
  physical TEXT NOT NULL,                 -- the letters, e.g. "B,E"
  time INTEGER NOT NULL
);
)sql",
      // 9: blood-pressure readings; partner groups, store identifiers and return-link layouts.
      R"sql(
CREATE TABLE bp_readings (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  time INTEGER NOT NULL,                  -- the server's clock when it was uploaded
  hv INTEGER NOT NULL,                    -- systolic, mmHg
  lv INTEGER NOT NULL,                    -- diastolic, mmHg
  hr INTEGER NOT NULL                     -- pulse, beats a minute
);
CREATE INDEX bp_readings_user ON bp_readings (user_id, time, id);

ALTER TABLE devices ADD COLUMN app_name TEXT NOT NULL DEFAULT '';
ALTER TABLE devices ADD COLUMN app_addr TEXT NOT NULL DEFAULT '';       -- the store's digits
ALTER TABLE devices ADD COLUMN bind_type INTEGER NOT NULL DEFAULT 1;
ALTER TABLE devices ADD COLUMN function TEXT NOT NULL DEFAULT '';
-- The query of the partner's return link: "{param}" is param_name, "{code}" the fresh code.
ALTER TABLE devices ADD COLUMN callback TEXT NOT NULL DEFAULT '{param}={code}';

CREATE TABLE device_groups (
  id INTEGER PRIMARY KEY,                 -- sent as task_type_id
  name TEXT NOT NULL,
  task_id INTEGER NOT NULL DEFAULT 0,     -- the task whose sources the group lists; 0: none
  open INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL
);

CREATE TABLE device_group_members (
  group_id INTEGER NOT NULL,
  did INTEGER NOT NULL,
  position INTEGER NOT NULL,
  PRIMARY KEY (group_id, did)
);
)sql",
      // 10: the me tab: feedback, message deliveries, measurement reports, goods pages, invitation rewards.
      R"sql(
CREATE TABLE feedback (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  text TEXT NOT NULL,
  time INTEGER NOT NULL
);

-- A system message is new to a user until a page of the message list has carried it to that user once.
CREATE TABLE message_deliveries (
  user_id INTEGER NOT NULL,
  message_id INTEGER NOT NULL,
  time INTEGER NOT NULL,
  PRIMARY KEY (user_id, message_id)
);
ALTER TABLE system_messages ADD COLUMN icon TEXT NOT NULL DEFAULT '';

-- Reports of the all-in-one measuring station; unread until the report list was served to the user.
CREATE TABLE aio_reports (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  station TEXT NOT NULL,
  time INTEGER NOT NULL,
  items TEXT NOT NULL,                    -- JSON array of [name, value] pairs, in order
  advice TEXT NOT NULL DEFAULT '',
  read INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX aio_reports_user ON aio_reports (user_id, time);

ALTER TABLE goods ADD COLUMN description TEXT NOT NULL DEFAULT '';
UPDATE goods SET description = '食品级材质，容量500毫升，运动出行随身带。' WHERE id = 1;
UPDATE goods SET description = '加厚防滑，居家拉伸、瑜伽都合适。' WHERE id = 2;
UPDATE goods SET description = '记录步数与睡眠，和Bexo一起养成好习惯。' WHERE id = 3;
UPDATE goods SET description = '社区健康中心基础体检一次。' WHERE id = 4;
INSERT INTO goods (id, name, coin, position, description) VALUES
  (5, '速干运动毛巾', 150, 0, '吸汗速干，健走跑步都用得上。'),
  (6, '健康食谱手册', 100, 0, '四季家常健康食谱一百道。');

-- An exchange: the goods and the spend record it wrote.
CREATE TABLE goods_exchanges (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  goods_id INTEGER NOT NULL,
  coin INTEGER NOT NULL,
  time INTEGER NOT NULL
);
CREATE INDEX goods_exchanges_user ON goods_exchanges (user_id, time);

-- The coins the inviter earned by this redemption (0 past the day's limit).
ALTER TABLE invite_redemptions ADD COLUMN inviter_coin INTEGER NOT NULL DEFAULT 0;

-- Birthdays are stored as the app sends them, "yyyyMMdd".
UPDATE users SET birthday = replace(birthday, '-', '') WHERE birthday GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]';
CREATE INDEX coin_records_user_time ON coin_records (user_id, time);
)sql",
      // 11: one-time tokens of the forms on the server's pages.
      R"sql(
CREATE TABLE form_tokens (
  token TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL,
  purpose TEXT NOT NULL,                  -- what the form does: "hand" or "goods:<id>"
  created INTEGER NOT NULL
);
CREATE INDEX form_tokens_created ON form_tokens (created);
)sql",
      // 12: when each verification code went out and how often it was guessed wrong; who stored a picture.
      R"sql(
ALTER TABLE verification_codes ADD COLUMN issued INTEGER NOT NULL DEFAULT 0;
CREATE INDEX verification_codes_issued ON verification_codes (issued);
ALTER TABLE verification_codes ADD COLUMN failures INTEGER NOT NULL DEFAULT 0;
ALTER TABLE images ADD COLUMN owner INTEGER;  -- the user who stored it first; NULL: nobody (demo art)
)sql",
      // 13: the client address each verification code was asked from.
      R"sql(
ALTER TABLE verification_codes ADD COLUMN address TEXT NOT NULL DEFAULT '';
CREATE INDEX verification_codes_address ON verification_codes (address, issued);
)sql",
      // 14: the replies to the users' writes by the request id the app gave them.
      R"sql(
CREATE TABLE submissions (
  user_id INTEGER NOT NULL,
  request_id TEXT NOT NULL,
  method TEXT NOT NULL,
  path TEXT NOT NULL,
  http INTEGER NOT NULL,
  content_type TEXT NOT NULL,
  body TEXT NOT NULL,
  created INTEGER NOT NULL,
  PRIMARY KEY (user_id, request_id, method, path)
);
CREATE INDEX submissions_created ON submissions (created);
)sql",
      // 15: which client address made each WeChat stand-in user, and when.
      R"sql(
ALTER TABLE wechat_users ADD COLUMN address TEXT NOT NULL DEFAULT '';
ALTER TABLE wechat_users ADD COLUMN created INTEGER NOT NULL DEFAULT 0;
CREATE INDEX wechat_users_address ON wechat_users (address, created);
CREATE INDEX wechat_tokens_openid ON wechat_tokens (openid, created);
)sql",
      // 16: what each kept submission asked (the digest of its parameters; '' for those kept before,
      // which match any), the newest of a user's found by user; a user's superseded tokens but the
      // newest four go.
      R"sql(
ALTER TABLE submissions ADD COLUMN digest TEXT NOT NULL DEFAULT '';
CREATE INDEX submissions_user ON submissions (user_id);
DELETE FROM tokens WHERE rowid IN (
  SELECT rowid FROM (
    SELECT rowid, row_number() OVER (PARTITION BY user_id ORDER BY rowid DESC) AS newer
    FROM tokens WHERE superseded = 1)
  WHERE newer > 4);
)sql",
      // 17: a form token is kept once used, with the answer its first submission got.
      R"sql(
ALTER TABLE form_tokens ADD COLUMN used INTEGER NOT NULL DEFAULT 0;
ALTER TABLE form_tokens ADD COLUMN answer TEXT;
)sql",
  };
  // Step 16 is the only step that deletes rows. It numbers each user's superseded tokens with
  // row_number(), newest rowid first, and deletes every token numbered above 4: a user with six
  // superseded tokens loses the two oldest, and tokens not superseded are left alone. The digest
  // column it adds defaults to '', which runOnce treats as matching any parameters, so replies
  // kept before this step are still replayed.
  return steps;
}

}  // namespace bexo::server
