// One circle post with its comments, as the page a circle-comment push opens asks for it.
#include "Seed.h"
#include "ServerHarness.h"

namespace bexo::server::testing {
namespace {

class Message : public ServerHarness {
 protected:
  void SetUp() override { startServer(true); }
  // The ids are sent as decimal strings in the query, the way the app sends them.
  nlohmann::json detail(const std::string& token, std::int64_t circle, std::int64_t message) {
    return api("GET", "/rest/3.0/message/detail/",
               {{"token", token}, {"circle_id", std::to_string(circle)}, {"message_id", std::to_string(message)}});
  }
};

// The friend reads the seeded post: ids match the seed, one comment is listed with the seeded
// comment id, and praisers is always an array, even when empty.
TEST_F(Message, DetailOfTheSeededPostCarriesItsCommentAndPoster) {
  auto reply = detail(tokenFor(std::string(seed::kFriendPhone)), seed::kCircleId, seed::kMessageId);
  ASSERT_EQ(reply["status"], 0) << reply;
  const auto& post = reply["result"]["message"];
  EXPECT_EQ(post["mid"], seed::kMessageId);
  EXPECT_EQ(post["cid"], seed::kCircleId);
  EXPECT_EQ(post["cc"], 1);
  // The check only requires a 12-character string here, not any particular value.
  EXPECT_EQ(post["pt"].get<std::string>().size(), 12u);
  EXPECT_FALSE(post["pn"].get<std::string>().empty());
  ASSERT_EQ(reply["result"]["comments"].size(), 1u);
  EXPECT_EQ(reply["result"]["comments"][0]["cid"], seed::kCommentId);
  EXPECT_EQ(reply["result"]["comments"][0]["rid"], -1);
  EXPECT_TRUE(reply["result"]["praisers"].is_array());
}

// Post lookups are scoped to the circle: an unknown post and a real post in the wrong circle both
// give 470102, an unknown circle gives 470101, and a bad token gives 440101.
TEST_F(Message, UnknownPostOrWrongCircleIsRefusedAndAStrangerIsLoggedOut) {
  std::string token = tokenFor(std::string(seed::kFriendPhone));
  EXPECT_EQ(detail(token, seed::kCircleId, 999)["status"], 470102);
  EXPECT_EQ(detail(token, seed::kCircleId + 1, seed::kMessageId)["status"], 470102);
  EXPECT_EQ(detail(token, 999, seed::kMessageId)["status"], 470101);
  EXPECT_EQ(detail("nobody", seed::kCircleId, seed::kMessageId)["status"], 440101);
}

}  // namespace
}  // namespace bexo::server::testing
