#pragma once
// Fixture for the habit picker: a signed-in account, the picker pushed on a navigation stack the
// way the wizard's weight page pushes it, and the fixture server answering the label routes.
// Suggestions depend on the chips asked for, so a test can change the list between openings.
#include "../../App/LoginScreenTestSupport.h"

#include "Core/QVAccount.h"
#include "Core/QVNavigationController.h"
#include "Task/Select/QVSelectController.h"
#include "Task/Select/QVSuggestCell.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ViewLookup.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class SelectScreenTest : public LoginScreenTest {
 protected:
  static constexpr const char* kLabelPath = "/rest/3.0/task/label/";
  static constexpr const char* kSuggestionPath = "/rest/3.0/task/label/tasks/";

  void SetUp() override {
    LoginScreenTest::SetUp();
    QVAccount::accountWithDict({{"token", "tokS"}, {"user_id", 7}})->save();
    server.on("GET", kLabelPath, envelope(labelList()));
    suggest("1", rows({{11, "每天走8000步"}, {12, "每天跑步30分钟"}, {13, "每天喝8杯水"}}));
    start = std::make_shared<ui::ViewController>();
    nav = std::make_shared<QVNavigationController>(start);
    window->setRootViewController(nav);
    picker = std::make_shared<QVSelectController>();
    picker->view()->setBackgroundColor(ui::Color::white());
    nav->pushViewController(picker, true);
    awaitReply("GET", kLabelPath, 1);
  }

  static nlohmann::json envelope(const nlohmann::json& result, int status = 0, const std::string& msg = "") {
    return {{"status", status}, {"msg", msg}, {"result", result}};
  }
  static nlohmann::json labelList() {
    return nlohmann::json::array({{{"lid", 1}, {"lcolor", "ff7f50"}, {"lname", "运动"}},
                                  {{"lid", 2}, {"lcolor", "4caf50"}, {"lname", "饮食健康"}},
                                  {{"lid", 3}, {"lcolor", "2196f3"}, {"lname", "早睡早起不熬夜"}}});
  }
  // Suggestion rows of (target id, text); the task id is the target's tens.
  static nlohmann::json rows(const std::vector<std::pair<int, std::string>>& targets) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& [target, text] : targets)
      list.push_back({{"task_id", 3000 + target / 10}, {"target_id", target}, {"target_type_id", 1},
                      {"target_desc", text}});
    return list;
  }

  // The rows the server suggests for the chips `labels` ("1,2"); others get none.
  void suggest(const std::string& labels, const nlohmann::json& list) {
    suggestions[labels] = list;
    server.on("GET", kSuggestionPath, [table = suggestions](const FixtureServer::Request& request) {
      auto found = table.find(request.param("labels"));
      nlohmann::json result = found == table.end() ? nlohmann::json::array() : found->second;
      return FixtureServer::Reply{200, "application/json", envelope(result).dump()};
    });
  }

  // Lets transitions end and what they started come back.
  void settleScreens() {
    runFor(0.5);
    settleNetwork();
    runFor(0.5);
    headless->settle();
  }
  void awaitReply(const char* method, const char* path, size_t n) {
    ASSERT_TRUE(server.waitForRequests(method, path, n)) << method << " " << path;
    settleScreens();
  }

  // Opens the cover and waits for its list.
  void openCover() {
    const size_t asked = server.count("GET", kSuggestionPath);
    ASSERT_TRUE(headless->tapIdentifier("checkSuggestbtn"));
    awaitReply("GET", kSuggestionPath, asked + 1);
  }
  // The suggestion cover and its list, on the key window while shown.
  ui::View* cover() const { return viewNamed(*window, "coverView"); }
  ui::TableView* suggestionList() const { return viewNamed<ui::TableView>(*window, "tableview"); }
  bool coverShown() const { return cover() && cover()->superview() == window.get(); }
  void swipeCover(double fromX, double toX) {
    ASSERT_TRUE(headless->swipe({fromX, 300}, {toX, 300}));
    runFor(0.3);
    headless->settle();
  }

  // The tick's picture on the row showing `text` ("" when there is no such row).
  std::string tickOf(const std::string& text) {
    auto* list = suggestionList();
    if (!list) return "";
    for (auto& cell : list->visibleCells()) {
      auto row = std::dynamic_pointer_cast<QVSuggestCell>(cell);
      auto label = row ? row->suggestLabel.lock() : nullptr;
      auto tick = row ? row->checkImageView.lock() : nullptr;
      if (label && tick && label->text() == text) return tick->image() ? tick->image()->name() : "(none)";
    }
    return "";
  }

  std::map<std::string, nlohmann::json> suggestions;  // by the "labels" asked for; set with suggest()
  std::shared_ptr<ui::ViewController> start;
  std::shared_ptr<QVNavigationController> nav;
  std::shared_ptr<QVSelectController> picker;
};
