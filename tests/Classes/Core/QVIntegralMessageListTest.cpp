/*
 * Checks that QVIntegralMessageList turns each JSON array entry into a notice with every field as
 * a string, that QVNoticeLinkAddress places links not starting with "http" below the server's
 * rest/3.0 root, and that cellHeight follows text length and screen width. The link and height
 * tests change process-wide settings and restore them at the end.
 */
#include "Core/QVIntegralMessageList.h"

#include "net/Config.h"
#include "ui/Application.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

TEST(QVIntegralMessageList, MapsLenientlyAndKeepsPositions) {
  // The wrong-typed fields of the second entry and the bare string of the third still give one
  // notice each, so indexes match the input.
  auto list = QVIntegralMessageList::arrayFromJson(json::array({
      {{"i", "/n/1.png"}, {"u", "http://x/1"}, {"c", "提醒"}, {"coin", 5}, {"t", 201605121430}},
      {{"i", json::array()}, {"u", nullptr}, {"c", json::object()}, {"coin", "+10"}, {"t", "2016"}},
      "not a notice",
  }));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->i, "/n/1.png");
  EXPECT_EQ(list[0]->u, "http://x/1");
  EXPECT_EQ(list[0]->c, "提醒");
  // A JSON number comes back as its decimal text, so 5 becomes "5".
  EXPECT_EQ(list[0]->coin, "5");
  EXPECT_EQ(list[0]->t, "201605121430");
  // An array, null or object where a string is expected leaves the field empty instead of dropping
  // the entry.
  EXPECT_EQ(list[1]->i, "");
  EXPECT_EQ(list[1]->u, "");
  EXPECT_EQ(list[1]->c, "");
  EXPECT_EQ(list[1]->coin, "+10");
  EXPECT_EQ(list[2]->t, "");
  // Any input that is not an array, null included, gives an empty list.
  for (const json& notArray : {json(), json::object(), json("x"), json(3)})
    EXPECT_TRUE(QVIntegralMessageList::arrayFromJson(notArray).empty()) << notArray;
}

TEST(QVIntegralMessageList, NoticeLinkRule) {
  const std::string saved = net::serverAddress();
  net::setServerAddress("http://srv:9");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"http://other/p?a=1 2", "http://other/p?a=1 2"},  // unchanged, nothing escaped
      {"https://other/p", "https://other/p"},
      {"notice/page/1/", "http://srv:9/rest/3.0/notice/page/1/"},
      {"/page/notice/1", "http://srv:9/rest/3.0//page/notice/1"},
      {"httpish", "httpish"},  // begins with "http"
  };
  for (const auto& [u, address] : cases) {
    QVIntegralMessageList notice;
    notice.u = u;
    EXPECT_EQ(QVNoticeLinkAddress(notice), address) << u;
  }
  // The server address is global, so it is put back for later tests.
  net::setServerAddress(saved);
}

TEST(QVIntegralMessageList, CellHeightFollowsTheTextAndTheScreenWidth) {
  ui::Application::setScreenSize({375, 667});
  QVIntegralMessageList shortNotice, longNotice;
  shortNotice.c = "提醒";
  longNotice.c = std::string(40, 'x') + "今天记得量血压，饭后散步半小时，早点休息。今天记得量血压，饭后散步半小时，早点休息。";
  EXPECT_GT(shortNotice.cellHeight(), 62);
  EXPECT_GT(longNotice.cellHeight(), shortNotice.cellHeight() + 14);
  const double wide = longNotice.cellHeight();
  // The same text on a narrower screen must give a taller cell.
  ui::Application::setScreenSize({320, 568});
  EXPECT_GT(longNotice.cellHeight(), wide);
  ui::Application::setScreenSize({375, 667});
}

}  // namespace
