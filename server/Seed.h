// The demo world of "--seed demo". Seeding is idempotent: records have fixed ids or
// are found by phone, and a second run adds nothing and resets nothing.
#pragma once

#include "Context.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bexo::server::seed {

// The demo phone accepts this code whether or not the world is seeded.
inline constexpr std::string_view kDemoPhone = "13800000000";
inline constexpr std::string_view kDemoCode = "123456";
inline constexpr std::string_view kFriendPhone = "13800000001";
inline constexpr std::string_view kDemoInviteCode = "BEXO88";
inline constexpr std::string_view kPromoCode = "JIANKANG";
inline constexpr std::int64_t kPromoCoin = 5;

// Records that push payloads refer to.
inline constexpr std::int64_t kCircleId = 1;
inline constexpr std::int64_t kMessageId = 1;  // a post of the demo user in that circle
inline constexpr std::int64_t kCommentId = 1;  // the friend's comment on it
inline constexpr std::int64_t kActivityId = 1;
inline constexpr std::int64_t kNoticeId = 1;          // a health-assistant notice
inline constexpr std::int64_t kSystemMessageId = 1;   // type 14, to every user
inline constexpr std::int64_t kCoinMessageId = 2;     // type 11, to the demo user

// The demo user's coins: the sum of the coin history the seed writes.
inline constexpr std::int64_t kDemoCoins = 260;

// The demo user's sign-up lies this many days before the seeding.
inline constexpr std::int64_t kDemoRegisteredDaysAgo = 100;

// Partner sources of the demo world (the phone is tasks::kPhoneDevice): a sleep band the demo user
// has bound, two running apps (one running's source, one bound and idle), a step counter not bound.
inline constexpr std::int64_t kSleepBand = 1203001;
inline constexpr std::int64_t kRunningAppInUse = 1101001;
inline constexpr std::int64_t kRunningAppIdle = 1101002;
inline constexpr std::int64_t kStepPartner = 1102001;
// The partners of the device list beyond the task sources above: a band whose page the app never
// catches ("乐心运动"), a sleep app whose return link carries "xcode" before "code", the
// blood-pressure meter and a blood-pressure diary. None of them is bound.
inline constexpr std::int64_t kBandPartner = 1102002;
inline constexpr std::int64_t kSleepApp = 1203002;
inline constexpr std::int64_t kMeterPartner = 1301001;
inline constexpr std::int64_t kDiaryApp = 1301002;
// The device list's groups (task_type_id): steps, running, sleep, blood pressure.
inline constexpr std::int64_t kStepsGroup = 1;
inline constexpr std::int64_t kRunningGroup = 2;
inline constexpr std::int64_t kSleepGroup = 3;
inline constexpr std::int64_t kBloodPressureGroup = 4;
// The demo user's meter readings: two a day on each of the days before the seeding day.
inline constexpr std::int64_t kDemoReadingDays = 60;

struct DemoWorld {
  std::int64_t demoUserId = 0;
  std::int64_t friendUserId = 0;
};

DemoWorld seedDemo(Context& context);

// Shared by the seeding files.
// Stores the demo picture drawn for `path` at build time (tools/make_demo_art) under `path`, and
// replaces an older drawing there; a user's picture stored there stays. Throws std::runtime_error
// when no picture was drawn for the path.
void ensureImage(Db& db, std::string_view path, std::int64_t now);
// A user found by phone or created with a plain profile; empty profile fields are filled.
std::int64_t ensureNamedUser(Db& db, std::string_view phone, std::string_view name, std::string_view sex,
                             std::string_view portrait, std::string_view inviteCode, std::int64_t now);
// The phone, the partner devices and applications, the tasks they serve and the device list's groups.
void seedDevices(Db& db, std::int64_t now);
// The user's blood-pressure readings, unless the user has some.
void seedBloodPressure(Db& db, std::int64_t userId, std::int64_t now);
// The health circle: circles with their tasks, users, posts, comments, praises and notices.
void seedCircles(Db& db, const DemoWorld& world, std::int64_t now);
// The discovery tab: service groups, questionnaires, notices of every type, the friend's
// constitution, the partner's pictures.
void seedDiscovery(Db& db, const DemoWorld& world, std::int64_t now);

// The me tab: the demo user's coin history and exchanges, the friend's use of the demo user's invite
// code, measurement reports and the message list. After the tasks (it reads the sign-ins).
void seedMine(Db& db, const DemoWorld& world, std::int64_t now);

// One push payload (JSON text) of each type the app routes, all pointing at seeded records.
std::vector<std::string> demoPushPayloads();

}  // namespace bexo::server::seed
