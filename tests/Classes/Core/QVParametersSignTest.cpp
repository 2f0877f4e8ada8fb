/*
 * Checks the request signing in QVParametersSign. signedStringWithMethod hashes the method, the
 * escaped URL and the escaped, key-sorted parameters into an MD5 digest written as 32 lowercase
 * hex characters. queryString joins the sorted pairs without escaping them. dictionaryWithMethod
 * returns a copy of the parameters with that signature stored under "sign". The worked cases fix
 * the exact text being hashed, so any change to escaping, key order or the key's use shows up as a
 * digest mismatch.
 */
#include "Core/QVParametersSign.h"

#include "Core/QVCategory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <type_traits>
#include <vector>

using fnd::Json;

namespace {

// Only used to build URLs; no request is sent, so the server part only feeds the escaped text.
const std::string kServer = "http://127.0.0.1:8360";

// One hand-worked signature: the inputs, the exact text the signer is expected to hash, and that
// text's digest.
struct SignCase {
  const char* name;
  const char* method;
  std::string url;
  Json params;
  // The signed text escaped by hand, and its MD5 from `printf '%s' TEXT | md5sum`.
  const char* escaped;
  const char* md5;
};

}  // namespace

// Each case is checked twice, so a wrong constant cannot hide a wrong signer: the literal must
// hash to md5, and the signer must reach the same digest from the raw inputs.
TEST(QVParametersSign, SignaturesOfHandWorkedRequests) {
  const std::vector<SignCase> cases = {
      {"task single GET", "GET", kServer + "/rest/3.0/task/single/",
       {{"task_id", 3000}, {"token", "abc123"}},
       "GEThttp%3A%2F%2F127.0.0.1%3A8360%2Frest%2F3.0%2Ftask%2Fsingle%2Ftask_id%3D3000token%3Dabc123"
       "b03fa9d61e28c74a",
       "fb85eda3d31a485d25bf048a1924b675"},
      {"same request as DELETE", "DELETE", kServer + "/rest/3.0/task/single/",
       {{"task_id", 3000}, {"token", "abc123"}},
       "DELETEhttp%3A%2F%2F127.0.0.1%3A8360%2Frest%2F3.0%2Ftask%2Fsingle%2Ftask_id%3D3000token%3Dabc123"
       "b03fa9d61e28c74a",
       "72650c93f3f473a592e16b19aa1f9979"},
      // "+" → %2B, space → "+", "%" → %25, 中 → %E4%B8%AD.
      {"plus, space, percent and Chinese", "POST", kServer + "/rest/3.0/message/",
       {{"content", "a+b c%d中"}, {"token", "t"}},
       "POSThttp%3A%2F%2F127.0.0.1%3A8360%2Frest%2F3.0%2Fmessage%2Fcontent%3Da%2Bb+c%25d%E4%B8%ADtoken%3Dt"
       "b03fa9d61e28c74a",
       "e6a5eb4eb94bac30ae21eb3d052fcc97"},
      // "target_id" sorts before "task_id" although the dictionary was written the other way.
      {"key order", "PUT", kServer + "/rest/3.0/task/target/",
       {{"task_id", "3000"}, {"target_id", 12}},
       "PUThttp%3A%2F%2F127.0.0.1%3A8360%2Frest%2F3.0%2Ftask%2Ftarget%2Ftarget_id%3D12task_id%3D3000"
       "b03fa9d61e28c74a",
       "de635d9a0bb946bb891eb696056dd632"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The constant really is the digest of the literal.
    EXPECT_EQ(QVCategory::md5(c.escaped), c.md5);
    // Passing kSignKey ties the hand-escaped text to the key the app signs with; a different key
    // gives a different digest, as the "other" check further down shows.
    EXPECT_EQ(QVParametersSign::signedStringWithMethod(c.params, c.method, c.url, QVParametersSign::kSignKey),
              c.md5);
  }
}

// Keys compare byte by byte, not in dictionary or case-folded order: '9' (0x39) < 'B' (0x42) < '_'
// (0x5F) < 'a' (0x61). So "user_id" precedes "username" because '_' is below 'n', and "Token"
// precedes "token". Values are written raw, and an empty object gives an empty string.
TEST(QVParametersSign, KeysSortByCharacterCode) {
  struct Case {
    Json params;
    const char* query;
  };
  const std::vector<Case> cases = {
      {{{"task_id", 3000}, {"target_id", 12}}, "target_id=12&task_id=3000"},
      {{{"username", "x"}, {"user_id", 7}}, "user_id=7&username=x"},
      {{{"a", 1}, {"_", 2}, {"B", 3}, {"9", 4}}, "9=4&B=3&_=2&a=1"},
      {{{"Token", "T"}, {"token", "t"}}, "Token=T&token=t"},
      {{{"k", "a+b c%中"}}, "k=a+b c%中"},  // nothing escaped here
      {{{"only", ""}}, "only="},
      {Json::object(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(QVParametersSign::queryString(c.params), c.query);
  }
}

// Values are turned to text before signing, so 3000 and "3000", or 62.5 and "62.5", sign alike.
// Changing the method, the path, one value or the key each changes the digest.
TEST(QVParametersSign, SignatureDependsOnEveryInputAndOnValuesOnlyAsText) {
  const auto sign = [](const Json& p, const char* method, const std::string& path) {
    return QVParametersSign::signedStringWithMethod(p, method, kServer + path, QVParametersSign::kSignKey);
  };
  const Json number = {{"task_id", 3000}, {"token", "tk"}};
  const Json text = {{"task_id", "3000"}, {"token", "tk"}};
  const std::string base = sign(number, "GET", "/rest/3.0/task/single/");
  EXPECT_EQ(sign(text, "GET", "/rest/3.0/task/single/"), base);
  EXPECT_EQ(sign(Json{{"v", 62.5}}, "GET", "/p"), sign(Json{{"v", "62.5"}}, "GET", "/p"));
  EXPECT_NE(sign(number, "DELETE", "/rest/3.0/task/single/"), base);
  EXPECT_NE(sign(number, "GET", "/rest/3.0/task/user/"), base);
  EXPECT_NE(sign(Json{{"task_id", 3001}, {"token", "tk"}}, "GET", "/rest/3.0/task/single/"), base);
  EXPECT_NE(QVParametersSign::signedStringWithMethod(number, "GET", kServer + "/rest/3.0/task/single/", "other"),
            base);
  // A space signs as "+", but not like a "+" itself (%2B).
  EXPECT_NE(sign(Json{{"v", "a b"}}, "GET", "/p"), sign(Json{{"v", "a+b"}}, "GET", "/p"));
  // The result is an MD5 digest in 32 lowercase hex characters.
  EXPECT_EQ(base.size(), 32u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// The receiver already holds a stale "sign". The copy must keep the other two entries and carry,
// under "sign", the signature computed over the receiver as given.
TEST(QVParametersSign, DictionaryWithMethodAddsTheSignatureToACopy) {
  const Json params = {{"task_id", 3000}, {"token", "abc123"}, {"sign", "stale"}};
  const std::string url = kServer + "/rest/3.0/task/single/";
  const auto expected = QVParametersSign::signedStringWithMethod(params, "GET", url, QVParametersSign::kSignKey);

  // decltype does not evaluate the call, so the empty key here has no effect; only the
  // const-qualified return type is checked.
  static_assert(std::is_const_v<decltype(QVParametersSign::dictionaryWithMethod(params, "GET", url, ""))>,
                "the signed dictionary is handed out unchangeable");
  Json copy = QVParametersSign::dictionaryWithMethod(params, "GET", url, QVParametersSign::kSignKey);
  // Three entries, not four: the stale "sign" is overwritten, not kept beside the new one.
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy["task_id"], 3000);
  EXPECT_EQ(copy["token"], "abc123");
  EXPECT_EQ(copy["sign"], expected);
  EXPECT_EQ(params["sign"], "stale");  // the receiver is untouched

  // Without a "sign" entry the signature is the worked example above.
  const Json plain = {{"task_id", 3000}, {"token", "abc123"}};
  // These are the inputs and key of the first worked case, so the digest must match that case.
  EXPECT_EQ(QVParametersSign::dictionaryWithMethod(plain, "GET", url, QVParametersSign::kSignKey)["sign"],
            "fb85eda3d31a485d25bf048a1924b675");
}

// Parameters that are not an object (null, an array, a string) contribute nothing, so they sign
// exactly like {}. dictionaryWithMethod turns null into an object holding only "sign".
TEST(QVParametersSign, NonObjectParametersSignAsEmpty) {
  const std::string url = kServer + "/p";
  const auto empty = QVParametersSign::signedStringWithMethod(Json::object(), "GET", url, "k");
  EXPECT_EQ(QVParametersSign::signedStringWithMethod(Json(), "GET", url, "k"), empty);
  EXPECT_EQ(QVParametersSign::signedStringWithMethod(Json::array({1, 2}), "GET", url, "k"), empty);
  EXPECT_EQ(QVParametersSign::queryString(Json("text")), "");
  const Json signedNull = QVParametersSign::dictionaryWithMethod(Json(), "GET", url, "k");
  EXPECT_EQ(signedNull, (Json{{"sign", empty}}));
}
