/*
 * Exercises the keyed archive. A KeyedArchiver collects values by key and writes them as a text
 * header line followed by a JSON object. A KeyedUnarchiver reads such bytes back from a file or a
 * string and yields nothing when any check fails. Records are written and read through their
 * static Fields table. Archives are keyed by each field's name, not by its JSON key. The expected
 * empty archive shows the header's parts: a magic word, version 1, payload length 2 (the two bytes
 * of "{}") and a CRC-32 of the payload. Each fixture test gets its own temporary directory.
 */
#include "foundation/KeyedArchive.h"

#include "foundation/FileUtil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using fnd::Json;
using fnd::KeyedArchiver;
using fnd::KeyedUnarchiver;

namespace {

// Shaped like the signed-in account: texts and numbers as the login reply gave them.
struct Account {
  // Every member is a Json, so each value keeps the type the reply gave it (text stays text,
  // numbers stay numbers), which the round-trip test compares field by field.
  Json token, user_id, is_new, coin, sex, third_sex, third_type, phone, third_name, third_portrait, weight,
      register_time, user_name, portrait, birthday, height, third_open_id;
  // The table is built once as a function-local static. Each entry pairs a key with a member
  // pointer, and fnd::map, encodeRecord and decodeRecord all walk it.
  static const fnd::Fields<Account>& mapping() {
    static const fnd::Fields<Account> fields{
        {"token", &Account::token},
        {"user_id", &Account::user_id},
        {"is_new", &Account::is_new},
        {"coin", &Account::coin},
        {"sex", &Account::sex},
        {"third_sex", &Account::third_sex},
        {"third_type", &Account::third_type},
        {"phone", &Account::phone},
        {"third_name", &Account::third_name},
        {"third_portrait", &Account::third_portrait},
        {"weight", &Account::weight},
        {"register_time", &Account::register_time},
        {"user_name", &Account::user_name},
        {"portrait", &Account::portrait},
        {"birthday", &Account::birthday},
        {"height", &Account::height},
        {"third_open_id", &Account::third_open_id},
    };
    return fields;
  }
};

struct Renamed {
  std::string nick;
  static const fnd::Fields<Renamed>& mapping() {
    // A three-part entry: "nick" is the field name and "nick_name" the JSON key. Archives use the
    // field name, as RecordsAreKeyedByFieldNames checks.
    static const fnd::Fields<Renamed> fields{{"nick", "nick_name", &Renamed::nick}};
    return fields;
  }
};

class KeyedArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer from
    // pattern.data(). On failure it returns null, and the assert stops the test before tmp is set.
    std::string pattern = (fs::temp_directory_path() / "bexo-archive-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tmp = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps cleanup from throwing if the directory is already gone.
    fs::remove_all(tmp, ec);
  }
  fs::path tmp;
};

TEST_F(KeyedArchiveTest, FieldsRoundTripThroughAFile) {
  KeyedArchiver archiver;
  archiver.encode("token", "abc");
  archiver.encode("user_name", std::string("小明"));
  archiver.encode("user_id", 10086);
  // 9007199254740993 is 2^53+1, which a double cannot hold exactly, so reading it back intact
  // shows large integers are not routed through floating point.
  archiver.encode("big", int64_t{9007199254740993});
  archiver.encode("weight", 62.5);
  archiver.encode("coin", 1);
  archiver.encode("coin", 2);  // the later value wins
  archiver.encodeValue("phone", Json(13800000000LL));
  ASSERT_TRUE(archiver.archiveToFile(tmp / "account.data"));

  auto u = KeyedUnarchiver::fromFile(tmp / "account.data");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->decodeString("token"), "abc");
  EXPECT_EQ(u->decodeString("user_name"), "小明");
  EXPECT_EQ(u->decodeInteger("user_id"), 10086);
  EXPECT_EQ(u->decodeInteger("big"), 9007199254740993);
  EXPECT_DOUBLE_EQ(u->decodeNumber("weight"), 62.5);
  EXPECT_EQ(u->decodeInteger("coin"), 2);
  EXPECT_EQ(u->decodeString("phone"), "13800000000");  // lenient both ways
  EXPECT_TRUE(u->contains("phone"));
  EXPECT_FALSE(u->contains("height"));
  // Absent keys decode to "" and 0 instead of failing; only decodeValue tells absence apart, by
  // giving a null pointer.
  EXPECT_EQ(u->decodeString("height"), "");
  EXPECT_EQ(u->decodeNumber("height"), 0);
  EXPECT_EQ(u->decodeValue("height"), nullptr);
  ASSERT_NE(u->decodeValue("weight"), nullptr);
  EXPECT_TRUE(u->decodeValue("weight")->is_number_float());
}

TEST_F(KeyedArchiveTest, ARecordIsArchivedByItsFieldTable) {
  // "sex" is the text "-1" while "phone" is the number -1, so the round trip must keep each one's
  // type; "birthday" is left out entirely.
  auto reply = fnd::parseJson(R"({"token":"t0k","user_id":10086,"is_new":1,"coin":20,"sex":"-1",
      "phone":-1,"weight":"62.5","register_time":"20260101083000","user_name":"","third_open_id":""})");
  ASSERT_TRUE(reply);
  Account account = fnd::map<Account>(*reply);
  KeyedArchiver archiver;
  archiver.encodeRecord(account);
  ASSERT_TRUE(archiver.archiveToFile(tmp / "account.data"));

  auto u = KeyedUnarchiver::fromFile(tmp / "account.data");
  ASSERT_TRUE(u);
  Account back = u->decodeRecord<Account>();
  // Each field is written through its own table entry into a fresh Json, so a change of type
  // (number versus text) shows up as an inequality labelled with the field name.
  for (const auto& f : Account::mapping()) {
    Json a, b;
    f.write(account, a);
    f.write(back, b);
    EXPECT_EQ(a, b) << f.name();
  }
  // nlohmann's parser stores a non-negative integer such as 10086 as number_unsigned, and the
  // archive must give back that same type.
  EXPECT_EQ(back.user_id.type(), Json::value_t::number_unsigned);
  EXPECT_EQ(back.sex, "-1");
  EXPECT_EQ(fnd::intValue(back.phone), -1);
  EXPECT_TRUE(back.birthday.is_null());  // missing from the reply, still empty after the round trip
  EXPECT_EQ(back.user_name, "");
}

TEST_F(KeyedArchiveTest, RecordsAreKeyedByFieldNames) {
  KeyedArchiver archiver;
  archiver.encodeRecord(Renamed{"名"});
  auto u = KeyedUnarchiver::fromData(archiver.data());
  ASSERT_TRUE(u);
  EXPECT_EQ(u->decodeString("nick"), "名");
  // The JSON key never reaches the archive.
  EXPECT_FALSE(u->contains("nick_name"));
  EXPECT_EQ(u->decodeRecord<Renamed>().nick, "名");
}

TEST_F(KeyedArchiveTest, MissingFileIsNoneWithoutALogLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(KeyedUnarchiver::fromFile(tmp / "account.data"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(KeyedArchiveTest, EveryTruncationIsDetected) {
  KeyedArchiver archiver;
  archiver.encode("token", "abc");
  archiver.encode("user_id", 10086);
  std::string data = archiver.data();
  ::testing::internal::CaptureStderr();
  for (size_t n = 0; n < data.size(); ++n)
    EXPECT_FALSE(KeyedUnarchiver::fromData(data.substr(0, n))) << n;
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(KeyedUnarchiver::fromData(data));
}

TEST_F(KeyedArchiveTest, DamagedArchivesAreNoneWithOneLogLine) {
  KeyedArchiver archiver;
  archiver.encode("token", "abc");
  archiver.encode("coin", 20);
  const std::string good = archiver.data();
  // The header ends at the first newline, so offsets from it pick either a header byte or a
  // payload byte.
  const size_t newline = good.find('\n');
  std::string flipped = good;
  // newline + 3 is the third payload byte. Flipping one bit keeps the length right, so only the
  // checksum can catch the change.
  flipped[newline + 3] ^= 0x01;  // same length, different payload
  std::string wrongLength = good;
  wrongLength.insert(newline, "0");  // inflates the stated length
  std::string headerSpaces = good;
  // The header must match exactly; one extra space before the newline is enough to refuse it.
  headerSpaces.insert(newline, " ");
  // "xyz" is as long as "abc", so this payload matches the stated length and only the checksum
  // differs.
  std::string replaced = good.substr(0, newline + 1) + R"({"token":"xyz","coin":20})";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"flipped payload byte", flipped},
      {"extra bytes", good + "x"},
      {"stated length", wrongLength},
      {"header spacing", headerSpaces},
      {"other magic", "xexo" + good.substr(4)},
      {"other version", std::string(good).replace(good.find(' ') + 1, 1, "2")},
      {"plain JSON", R"({"token":"abc"})"},
      {"payload replaced", replaced},
  };
  for (const auto& [what, bytes] : cases) {
    ASSERT_TRUE(fnd::writeFileAtomically(tmp / "account.data", bytes));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(KeyedUnarchiver::fromFile(tmp / "account.data")) << what;
    std::string log = ::testing::internal::GetCapturedStderr();
    // Each refused file yields exactly one log line, and that line names the file.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << what << ": " << log;
    EXPECT_NE(log.find("account.data"), std::string::npos) << what;
  }
}

TEST_F(KeyedArchiveTest, AConsistentHeaderOverANonObjectPayloadIsRefused) {
  // 0d4cbb29 is the CRC-32 of "[]" (zlib's crc32); an empty archive checks its own sum.
  EXPECT_EQ(KeyedArchiver().data(), "bexo-archive 1 2 " + std::string("a3a6bf43") + "\n{}");
  ::testing::internal::CaptureStderr();
  // The length and checksum agree with "[]", so only the requirement that the payload be an object
  // refuses it.
  auto u = KeyedUnarchiver::fromData("bexo-archive 1 2 0d4cbb29\n[]");
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(u);
  EXPECT_NE(log.find("unreadable fields"), std::string::npos) << log;
}

TEST_F(KeyedArchiveTest, WritingIntoAMissingFolderFailsCleanly) {
  KeyedArchiver archiver;
  archiver.encode("token", "abc");
  EXPECT_FALSE(archiver.archiveToFile(tmp / "missing" / "account.data"));
  // archiveToFile does not create missing parent folders, and its failure leaves no folder behind.
  EXPECT_FALSE(fs::exists(tmp / "missing"));
}

}  // namespace
