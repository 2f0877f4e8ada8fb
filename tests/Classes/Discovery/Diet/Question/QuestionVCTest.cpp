/*
 * Tests the constitution questionnaire page. It loads stored answers with a signed GET, shows one
 * question at a time as a table of options, and lets the next button pass only an answered
 * question. On the seventh question it POSTs all seven answers as compact JSON and opens the diet
 * plan only if the server accepts. SetUp serves no stored answers, an accepting POST and a
 * user-info reply, so the diet plan opened after submission can load. The helpers read views by
 * name and act through the headless screen: row scrolls an option into view, choose taps its text,
 * and shownChosen requires the colour and the check mark to agree. A parameterised suite at the
 * end sends the POST through a fault proxy and checks that a retry after a failed submission is
 * stored once.
 */
#include "Discovery/Diet/DietColors.h"
#include "Discovery/Diet/QuestionVC.h"

#include "../Plan/DietTestHost.h"

#include "Discovery/Diet/DietPlanVC.h"
#include "Discovery/Diet/MultipleChoiceCell.h"
#include "Discovery/Diet/QuestionDataCell.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ViewLookup.h"
#include "WriteFaults.h"

namespace {

using nlohmann::json;

// Option counts of the seven constitution questions.
constexpr int kOptions[7] = {4, 5, 8, 4, 4, 10, 14};

class QuestionVCTest : public DietTest {
 protected:
  void SetUp() override {
    DietTest::SetUp();
    answers(json::object());
    // An accepting POST reply is served by default, so a test reaching the last question opens the
    // diet plan unless it serves another reply.
    server.on("POST", kQuestionnaire, envelope(json::object()));
    // The diet plan pushed after an accepted submission asks for the user info, so a constitution
    // is served for it.
    server.on("GET", kUserInfo, envelope({{"physical", "B"}}));
  }

  // The server's stored answers ({} for none yet).
  void answers(const json& surverContent) {
    // With nothing stored, the envelope holds an empty object with no surverContent key. Otherwise
    // the answers are wrapped in that key.
    server.on("GET", kQuestionnaire,
              envelope(surverContent.empty() ? json::object() : json{{"surverContent", surverContent}}));
  }

  // `wait` false: a held reply is still out, so only the screen settles.
  std::shared_ptr<QuestionVC> open(const std::string& type = "diet", bool wait = true) {
    // Only the "diet" type asks for stored answers and shows the constitution questions; the sleep
    // test below shows that other types ask nothing.
    page = std::make_shared<QuestionVC>(type, "体质测评");
    nav->pushViewController(page, false);
    if (wait) settle();
    else headless->settle();
    return page;
  }

  ui::TableView& table() const { return *viewNamed<ui::TableView>(*page, "questionTable"); }
  ui::Button& next() const { return *viewNamed<ui::Button>(*page, "theNextQuestion"); }
  std::string nextTitle() const { return next().title(ui::ControlState::Normal).value_or(""); }
  std::string line() const { return viewNamed<ui::Label>(*page, "titleLabel")->text(); }
  std::string badge() const { return viewNamed<ui::Label>(*page, "topicLable")->text(); }

  // Row i is scrolled to the middle before its cell is fetched, so options far down a long
  // question, such as the 14-option last one, can be reached. The result is null if the cell is
  // not a QuestionDataCell.
  std::shared_ptr<QuestionDataCell> row(int i) {
    table().scrollToRowAtIndexPath(ui::IndexPath::forRow(i, 0), ui::TableViewScrollPosition::Middle, false);
    headless->settle();
    return std::dynamic_pointer_cast<QuestionDataCell>(table().cellForRowAtIndexPath(ui::IndexPath::forRow(i, 0)));
  }
  // A row counts as chosen only when its background is the chosen colour and its check mark is
  // visible. If the two disagree, the test fails but the helper still returns false.
  bool shownChosen(int i) {
    auto cell = row(i);
    EXPECT_TRUE(cell);
    if (!cell) return false;
    const bool yellow = cell->queView.lock()->backgroundColor() == DietColors::kChoiceChosen;
    const bool check = !cell->chiceImage.lock()->isHidden();
    EXPECT_EQ(yellow, check) << "row " << i;
    return yellow && check;
  }
  // Chosen options (from 1) of the shown question, as the rows show them.
  std::vector<int> shownChoices() {
    // Positions are returned from 1. For example, a choice at row 1 gives {2}, matching the
    // numbers the page sends.
    std::vector<int> out;
    const int n = page->numberOfRowsInSection(&table(), 0);
    for (int i = 0; i < n; ++i)
      if (shownChosen(i)) out.push_back(i + 1);
    return out;
  }
  // A finger on option i (from 0) of the shown question.
  void choose(int i) {
    auto cell = row(i);
    ASSERT_TRUE(cell);
    // Tapping the option's own text goes through hit testing, as a finger would, instead of
    // calling the page's selection method.
    ASSERT_TRUE(headless->tapText(cell->questionTitle.lock()->text())) << "option " << i;
    headless->settle();
  }
  bool nextEnabled() const {
    // The button must be exactly one of red or light grey, and red must match isEnabled, so colour
    // and state can never drift apart unnoticed.
    const bool red = next().backgroundColor() == ui::Color::hex(0xfe4c4c);
    const bool grey = next().backgroundColor() == ui::Color::lightGray();
    EXPECT_NE(red, grey);
    EXPECT_EQ(red, next().isEnabled());
    return next().isEnabled();
  }
  void tapNext() {
    ASSERT_TRUE(headless->tapIdentifier("theNextQuestion"));
    headless->settle();
  }
  void tapUp() {
    ASSERT_TRUE(headless->tapIdentifier("theUpQue"));
    headless->settle();
  }
  // Answers the questions in order with the given options (from 1) and stays on the last.
  void answerAll(const std::vector<int>& options) {
    // Next is tapped after every answer except the last. So {2,5,1} answers questions 1 to 3 and
    // stays on question 3, and only a caller's own tapNext after seven answers submits.
    for (std::size_t k = 0; k < options.size(); ++k) {
      choose(options[k] - 1);
      if (k + 1 < options.size()) tapNext();
    }
  }
  json sentAnswer() const {
    auto post = server.lastRequest("POST", kQuestionnaire);
    EXPECT_TRUE(post);
    // The answer is sent as a JSON text in a form parameter, so it is parsed back for comparison.
    // With no POST this gives a null JSON.
    return post ? json::parse(post->param("answer")) : json();
  }

  std::shared_ptr<QuestionVC> page;
};

TEST_F(QuestionVCTest, OpensOnTheFirstQuestionAndAsksForThePreviousAnswers) {
  open();
  EXPECT_EQ(page->title(), "体质测评");
  EXPECT_EQ(line(), "1、您的形体是？");
  EXPECT_EQ(badge(), "1题");
  EXPECT_EQ(nextTitle(), "下一题");
  EXPECT_FALSE(nextEnabled());
  EXPECT_EQ(page->numberOfRowsInSection(&table(), 0), 4);
  EXPECT_EQ(row(1)->questionTitle.lock()->text(), "只是腹部肥胖或者四肢沉重，拖泥带水");
  EXPECT_TRUE(shownChoices().empty());
  ASSERT_TRUE(table().tableHeaderView());
  // The header is 144 high, and its first subview holds the diet picture from the bundle.
  EXPECT_EQ(table().tableHeaderView()->frame().height(), 144);
  auto* picture = dynamic_cast<ui::ImageView*>(table().tableHeaderView()->subviews().at(0).get());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->image(), ui::Image::named("qv_diet"));
  EXPECT_TRUE(picture->image()) << "the header picture is in the bundle";
  EXPECT_EQ(viewNamed(*page, "topicView")->cornerRadius(), 25);
  EXPECT_EQ(viewNamed(*page, "contentView")->cornerRadius(), 12);

  ASSERT_EQ(server.count("GET", kQuestionnaire), 1u);
  auto get = server.lastRequest("GET", kQuestionnaire);
  EXPECT_EQ(get->param("token"), "tokD");
  EXPECT_TRUE(get->hasHeader("sign"));
  EXPECT_EQ(server.count("POST", kQuestionnaire), 0u);
}

TEST_F(QuestionVCTest, ChoosingMovingAndClearingAnOption) {
  open();
  choose(1);
  // Exactly one option is shown chosen, so question 1 is single choice.
  EXPECT_EQ(shownChoices(), std::vector<int>{2});
  EXPECT_TRUE(nextEnabled());
  choose(3);  // the latest tap wins
  EXPECT_EQ(shownChoices(), std::vector<int>{4});
  EXPECT_TRUE(nextEnabled());
  choose(3);  // a second tap clears
  EXPECT_TRUE(shownChoices().empty());
  EXPECT_FALSE(nextEnabled());
  EXPECT_EQ(row(0)->selectionStyle(), ui::TableViewCellSelectionStyle::None);
}

TEST_F(QuestionVCTest, WalkingThroughTheQuestionsAndBack) {
  open();
  const char* titles[7] = {"您的形体是？",   "什么天气让您明显觉得不舒服？", "您的性格特征？", "您的大便情况？",
                           "您的小便情况？", "观察一下自己？",               "下列哪些描述更像您？"};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(line(), std::to_string(k + 1) + "、" + titles[k]);
    EXPECT_EQ(badge(), std::to_string(k + 1) + "题");
    EXPECT_EQ(page->numberOfRowsInSection(&table(), 0), kOptions[k]);
    EXPECT_FALSE(nextEnabled()) << "a question without a choice cannot be passed";
    EXPECT_EQ(nextTitle(), k == 6 ? "查看测试结果" : "下一题");
    // The last option of each question is chosen, and that count comes from kOptions. On question
    // 7 this is option 14.
    choose(kOptions[k] - 1);
    EXPECT_TRUE(nextEnabled());
    if (k < 6) tapNext();
  }
  EXPECT_EQ(row(13)->questionTitle.lock()->text(), "以上问题基本没有");

  // Going back from question 7 restores the previous question's choice: option 10, the last of
  // question 6.
  tapUp();  // 7 → 6: the title turns back
  EXPECT_EQ(nextTitle(), "下一题");
  EXPECT_EQ(line(), "6、观察一下自己？");
  EXPECT_EQ(shownChoices(), std::vector<int>{10});
  tapNext();
  EXPECT_EQ(nextTitle(), "查看测试结果");
  EXPECT_EQ(badge(), "7题");
  // Reaching question 7 and answering it must not submit. Only a tap on its next button does.
  EXPECT_EQ(server.count("POST", kQuestionnaire), 0u) << "reaching the last question sends nothing";
}

TEST_F(QuestionVCTest, GoingBackNeverEnablesAnUnansweredQuestion) {
  open();
  tapUp();  // on question 1 without a choice
  EXPECT_EQ(badge(), "1题");
  EXPECT_FALSE(nextEnabled());
  // The next button is disabled, so the tap must leave the page on question 1.
  tapNext();
  EXPECT_EQ(badge(), "1题") << "question 1 cannot be skipped";

  choose(0);
  tapNext();
  choose(2);
  // Tapping the same option twice leaves question 2 with no choice. Going back and forward again
  // must not restore one.
  choose(2);  // question 2 cleared again
  tapUp();
  EXPECT_TRUE(nextEnabled()) << "question 1 keeps its choice";
  tapNext();
  EXPECT_EQ(badge(), "2题");
  EXPECT_FALSE(nextEnabled());
}

TEST_F(QuestionVCTest, PreviousAnswersChooseOnlyOptionsTheQuestionHas) {
  struct Case {
    const char* name;
    json value;
    std::vector<int> chosen;  // of question 1 (four options)
  };
  // A stored value counts only if it is an integer, or numeric text, between 1 and the option
  // count. For example, 4 is kept for question 1, while 5 exceeds its four options, and 2.7, "x",
  // null and objects are dropped.
  const Case cases[] = {
      {"number", 2, {2}},
      {"last option", 4, {4}},
      {"numeric text", "2", {2}},
      {"zero", 0, {}},
      {"negative", -1, {}},
      {"above the option count", 5, {}},
      {"far above", 99, {}},
      {"text", "x", {}},
      {"fraction", 2.7, {}},
      {"null", nullptr, {}},
      {"object", json{{"a", 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers({{"1", c.value}, {"2", 3}});
    open();
    EXPECT_EQ(shownChoices(), c.chosen);
    EXPECT_EQ(nextEnabled(), !c.chosen.empty());
    // dietDataArrange always holds the keys "1" to "7", with 0 for an unanswered question. A bad
    // first value must not stop question 2's 3 from being kept.
    json expected = {{"1", c.chosen.empty() ? 0 : c.chosen[0]}, {"2", 3}, {"3", 0}, {"4", 0}, {"5", 0}, {"6", 0}, {"7", 0}};
    EXPECT_EQ(page->dietDataArrange(), expected) << "the second question is filled whatever the first";
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(QuestionVCTest, HostileOrEmptyRepliesChooseNothingAndNeverCrash) {
  // These replies have an empty, null, array or text result, or no result at all. Each must leave
  // all seven answers at 0 and keep the next button disabled.
  const json replies[] = {
      envelope(json::object()),
      envelope(nullptr),
      envelope(json::array()),
      envelope({{"surverContent", "1,2,3"}}),
      envelope({{"surverContent", json::array({1, 2, 3})}}),
      json::array({1, 2}),
      json{{"status", 1}, {"msg", "错误"}},
  };
  for (const json& reply : replies) {
    SCOPED_TRACE(reply.dump());
    server.on("GET", kQuestionnaire, reply);
    open();
    EXPECT_EQ(page->dietDataArrange(),
              json({{"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}, {"5", 0}, {"6", 0}, {"7", 0}}));
    EXPECT_FALSE(nextEnabled());
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(QuestionVCTest, ALateReplyFillsOnlyQuestionsTheUserLeftAlone) {
  answers({{"1", 2}, {"2", 3}, {"3", 5}});
  server.hold("GET", kQuestionnaire);
  open("diet", false);
  ASSERT_TRUE(server.waitForHeld("GET", kQuestionnaire, 1));
  // The user acts while the stored answers are held, so the late reply meets questions 1 and 2
  // already touched.
  choose(0);  // question 1: option 1
  tapNext();
  choose(1);  // question 2: chosen, then cleared again
  choose(1);
  server.unhold("GET", kQuestionnaire);
  settle();

  // Question 1 keeps the user's 1 instead of the stored 2. Question 2 stays 0 although the user
  // cleared it and the reply holds 3. Only the untouched question 3 takes the stored 5.
  EXPECT_EQ(page->dietDataArrange(),
            json({{"1", 1}, {"2", 0}, {"3", 5}, {"4", 0}, {"5", 0}, {"6", 0}, {"7", 0}}));
  EXPECT_TRUE(shownChoices().empty()) << "question 2 stays as the user left it";
  EXPECT_FALSE(nextEnabled());
  tapUp();
  EXPECT_EQ(shownChoices(), std::vector<int>{1});
}

TEST_F(QuestionVCTest, AnEmptyLateReplyWipesNoChoice) {
  server.hold("GET", kQuestionnaire);
  open("diet", false);
  ASSERT_TRUE(server.waitForHeld("GET", kQuestionnaire, 1));
  choose(2);
  server.unhold("GET", kQuestionnaire);
  settle();
  // An empty reply must not clear a choice the user made while it was out.
  EXPECT_EQ(shownChoices(), std::vector<int>{3});
  EXPECT_TRUE(nextEnabled());
}

TEST_F(QuestionVCTest, SubmissionSendsTheShownChoicesAsCompactJson) {
  answers({{"7", 14}});
  open();
  // Six answers leave the page on question 6, and the next tap moves to question 7 without
  // submitting.
  answerAll({2, 5, 1, 4, 3, 10});
  tapNext();
  EXPECT_EQ(shownChoices(), std::vector<int>{14}) << "the stored answer of question 7";
  choose(2);  // the user's own choice replaces it
  tapNext();
  ASSERT_TRUE(server.waitForRequests("POST", kQuestionnaire, 1));
  settle();
  auto post = server.lastRequest("POST", kQuestionnaire);
  // The keys are in question order, and the string has no spaces. Question 7 sends the user's 3
  // instead of the stored 14.
  EXPECT_EQ(post->param("answer"), R"({"1":2,"2":5,"3":1,"4":4,"5":3,"6":10,"7":3})");
  EXPECT_EQ(post->param("token"), "tokD");
  EXPECT_TRUE(post->hasHeader("sign"));
}

TEST_F(QuestionVCTest, OnlyAnAcceptedSubmissionOpensTheDietPlan) {
  struct Case {
    const char* name;
    json reply;
    FixtureServer::Fault fault;
    bool opens;
    const char* error;  // the error indicator's text, "" none
  };
  // Status 0, given as a number or as text, counts as accepted. Any other status, or none, shows
  // the reply's message in an error indicator. A dropped connection or a top-level array shows the
  // network failure text instead.
  const Case cases[] = {
      {"status 0", envelope(json::object()), FixtureServer::Fault::None, true, ""},
      {"status 0 as text", json{{"status", "0"}, {"msg", "ok"}}, FixtureServer::Fault::None, true, ""},
      {"refused", json{{"status", 4001}, {"msg", "答案格式不正确"}}, FixtureServer::Fault::None, false, "答案格式不正确"},
      {"no status", json{{"msg", "没有状态"}}, FixtureServer::Fault::None, false, "没有状态"},
      {"transport failure", envelope(json::object()), FixtureServer::Fault::Drop, false, "网络不给力"},
      {"not an object", envelope(json::object()), FixtureServer::Fault::TopLevelArray, false, "网络不给力"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", kQuestionnaire, c.reply);
    server.setFault("POST", kQuestionnaire, c.fault);
    open();
    answerAll({1, 1, 1, 1, 1, 1, 1});
    const std::size_t before = server.count("POST", kQuestionnaire);
    // Held, so that a quick reply cannot take the indicator away before it is looked at.
    server.hold("POST", kQuestionnaire);
    tapNext();
    ASSERT_TRUE(server.waitForHeld("POST", kQuestionnaire, 1));
    // The loading indicator is up while the POST is out and gone once the reply is handled.
    EXPECT_TRUE(ui::GifIndicator::isShowing());
    server.unhold("POST", kQuestionnaire);
    ASSERT_TRUE(server.waitForRequests("POST", kQuestionnaire, before + 1));
    settle();
    EXPECT_FALSE(ui::GifIndicator::isShowing());
    if (c.opens) {
      EXPECT_TRUE(std::dynamic_pointer_cast<DietPlanVC>(top()));
      // The stack is the root, the questionnaire and the diet plan, so the plan is pushed above
      // the questionnaire, which stays on the stack.
      EXPECT_EQ(nav->viewControllers().size(), 3u) << "pushed above the questionnaire";
    } else {
      EXPECT_EQ(top(), page);
      // On a refusal the page stays on question 7 with its result button, so the user can submit
      // again.
      EXPECT_EQ(nextTitle(), "查看测试结果");
      EXPECT_EQ(badge(), "7题");
    }
    EXPECT_EQ(hudText(), c.error);
    if (*c.error) {
      auto hud = ui::ProgressHUD::current();
      ASSERT_TRUE(hud);
      EXPECT_EQ(hud->style(), ui::ProgressHUDStyle::Error);
    }
    // The loop runs for five seconds before the stack is reset for the next case.
    runFor(5);
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(QuestionVCTest, AReturnRedrawsTheFirstQuestionAndSendsWhatItShows) {
  open();
  answerAll({2, 2, 2, 2, 2, 2, 2});
  tapNext();
  ASSERT_TRUE(server.waitForRequests("POST", kQuestionnaire, 1));
  settle();
  ASSERT_TRUE(std::dynamic_pointer_cast<DietPlanVC>(top()));
  nav->popViewController(false);  // left without its own back button
  settle();

  ASSERT_EQ(top(), page);
  // Coming back from the diet plan shows question 1 again, with no choices shown and the next
  // button disabled.
  EXPECT_EQ(line(), "1、您的形体是？");
  EXPECT_EQ(badge(), "1题");
  EXPECT_EQ(nextTitle(), "下一题");
  EXPECT_TRUE(shownChoices().empty());
  EXPECT_FALSE(nextEnabled());
  answerAll({3, 3, 3, 3, 3, 3, 3});
  tapNext();
  ASSERT_TRUE(server.waitForRequests("POST", kQuestionnaire, 2));
  settle();
  // The second POST holds only the new choices, so nothing from the first round of answers leaks
  // into it.
  EXPECT_EQ(sentAnswer(), json({{"1", 3}, {"2", 3}, {"3", 3}, {"4", 3}, {"5", 3}, {"6", 3}, {"7", 3}}));
}

TEST_F(QuestionVCTest, MultipleChoiceGridLaysOutAndFollowsItsRules) {
  open();
  // No question of the constitution questionnaire is a grid: make the first two one.
  auto questions = QuestionVC::dietQuestions();
  // Type "1" turns a question into a grid of toggle buttons in a single row 222 high, in place of
  // one row per option.
  questions[0]["type"] = "1";
  questions[1]["type"] = "1";
  questions[0]["item"] = json::array({"a0", "a1", "a2", "a3", "a4", "a5", "a6"});
  page->setQuestions(questions);
  headless->settle();

  ASSERT_EQ(page->numberOfRowsInSection(&table(), 0), 1);
  EXPECT_EQ(table().rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 222);
  auto cell = std::dynamic_pointer_cast<MultipleChoiceCell>(table().cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  auto grid = cell->choiceView.lock();
  auto buttons = [&] {
    std::vector<ui::Button*> out;
    for (const auto& v : grid->subviews())
      if (auto* b = dynamic_cast<ui::Button*>(v.get())) out.push_back(b);
    return out;
  };
  ASSERT_EQ(buttons().size(), 7u);
  const double w = grid->bounds().width();
  auto* fifth = buttons()[4];
  EXPECT_EQ(fifth->tag(), 1204);
  EXPECT_EQ(fifth->title(ui::ControlState::Normal).value_or(""), "a4");
  // The fifth button (index 4) is in column 4 mod 3 = 1 and row 4 / 3 = 1. For a width of 300 its
  // frame starts at x 106 and y 48 and is 90 wide.
  EXPECT_DOUBLE_EQ(fifth->frame().x(), 1 * (w / 3 - 4) + 10);
  EXPECT_DOUBLE_EQ(fifth->frame().y(), 1 * 38 + 10);
  EXPECT_DOUBLE_EQ(fifth->frame().width(), w / 3 - 10);
  EXPECT_EQ(fifth->frame().height(), 30);
  EXPECT_EQ(fifth->cornerRadius(), 6);
  EXPECT_EQ(fifth->backgroundColor(), DietColors::kChoiceFill);

  // choices returns one "0" or "1" text per option of the given question, in option order.
  auto flags = [&] { return page->choices(0); };
  auto tapOption = [&](const char* text) {
    ASSERT_TRUE(headless->tapText(text)) << text;
    headless->settle();
    // The grid is fetched again after each tap, because the row's cell may be rebuilt and the old
    // grid pointer would then show stale buttons.
    grid = std::dynamic_pointer_cast<MultipleChoiceCell>(table().cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)))
               ->choiceView.lock();
  };
  using F = std::vector<std::string>;
  tapOption("a1");
  tapOption("a5");
  // a1 and a5 can both be on. The steps below show the exclusions this first grid applies to a0,
  // a1, a3 and a4.
  EXPECT_EQ(flags(), (F{"0", "1", "0", "0", "0", "1", "0"}));
  EXPECT_TRUE(nextEnabled());
  EXPECT_EQ(buttons()[1]->backgroundColor(), DietColors::kChoiceChosen);
  EXPECT_EQ(buttons()[1]->titleColor(ui::ControlState::Normal), ui::Color::white());
  tapOption("a4");  // pairs with a1
  EXPECT_EQ(flags(), (F{"0", "0", "0", "0", "1", "1", "0"}));
  tapOption("a0");  // stands alone
  EXPECT_EQ(flags(), (F{"1", "0", "0", "0", "0", "0", "0"}));
  tapOption("a3");  // clears a0
  EXPECT_EQ(flags(), (F{"0", "0", "0", "1", "0", "0", "0"}));
  tapOption("a3");
  EXPECT_FALSE(nextEnabled());
  tapOption("a0");
  tapOption("a0");  // clearing a0 clears everything
  EXPECT_EQ(flags(), F(7, "0"));
  EXPECT_FALSE(nextEnabled());

  // Other grids toggle freely.
  tapOption("a2");
  tapNext();
  const auto second = questions[1]["item"];
  tapOption(second[0].get<std::string>().c_str());
  tapOption(second[4].get<std::string>().c_str());
  tapOption(second[1].get<std::string>().c_str());
  // Options 0, 4 and 1 all stay on, so the second grid has no exclusions.
  EXPECT_EQ(page->choices(1), (F{"1", "1", "0", "0", "1"}));
  // Only one number is sent per question: the option tapped last, index 1, does not win; instead
  // 5, the highest chosen option from 1, is sent.
  EXPECT_EQ(page->dietDataArrange()["2"], 5) << "the last chosen option is sent";
}

TEST_F(QuestionVCTest, OtherTypesAskNothingAndShowNoQuestions) {
  open("sleep");
  EXPECT_EQ(server.count("GET", kQuestionnaire), 0u);
  // A type other than "diet" shows no rows and no header picture, and reports 0 for every answer.
  EXPECT_EQ(page->numberOfRowsInSection(&table(), 0), 0);
  ASSERT_TRUE(table().tableHeaderView());
  auto* picture = dynamic_cast<ui::ImageView*>(table().tableHeaderView()->subviews().at(0).get());
  EXPECT_FALSE(picture->image());
  EXPECT_EQ(page->dietDataArrange()["1"], 0);
  auto questions = QuestionVC::dietQuestions();
  questions[0]["type"] = "1";
  page->setQuestions(questions);
  // A sleep row is 56 high even when the question is a grid, while the diet grid row is 222.
  EXPECT_EQ(page->heightForRowAtIndexPath(&table(), ui::IndexPath::forRow(0, 0)), 56) << "sleep rows are all 56";
}

// The answers under each way their reply goes wrong: the failure is said, the last question stays,
// and the user's second tap is the same submission, stored once.
class QuestionnaireWriteFaultsTest : public QuestionVCTest, public ::testing::WithParamInterface<WriteSpoilCase> {
 protected:
  // Only the server address is pointed at the proxy, so the POST passes through it and can be
  // spoiled. Other addresses still lead directly to the fixture server.
  void SetUp() override {
    QuestionVCTest::SetUp();
    net::setServerAddress(faults.proxy.baseUrl());
  }
  WriteFaultProxy faults{server};
  WriteLedger ledger;
};

// The first submission is spoiled in the given way. The page must report the network failure and
// stay on the questionnaire, and the ledger holds a row only if the spoiled request reached the
// server.
TEST_P(QuestionnaireWriteFaultsTest, Answers) {
  const WriteSpoil spoil = GetParam().spoil;
  ledger.serve(server, "POST", kQuestionnaire,
               [](const FixtureServer::Request&, std::size_t) { return envelope(json::object()); });
  open();
  answerAll({1, 1, 1, 1, 1, 1, 1});
  faults.spoilFirst(spoil, "POST", kQuestionnaire);
  tapNext();
  settleNetwork();
  settle();
  EXPECT_EQ(hudText(), "网络不给力") << "never silent";
  EXPECT_EQ(top(), page) << "offered again";
  EXPECT_EQ(ledger.rows(), reachesServer(spoil) ? 1u : 0u);

  // After five seconds of the main loop and a healed proxy, a second tap must store the submission
  // exactly once under one id and open the diet plan.
  runFor(5);
  faults.heal();
  tapNext();
  settleNetwork();
  settle();
  expectStoredOnceWithOneId(faults, ledger, "POST", kQuestionnaire);
  EXPECT_TRUE(std::dynamic_pointer_cast<DietPlanVC>(top()));
}

// One instance is made for each spoil case, named by writeSpoilName so failures show which spoil
// broke.
INSTANTIATE_TEST_SUITE_P(Spoils, QuestionnaireWriteFaultsTest, ::testing::ValuesIn(writeSpoils()),
                         [](const auto& info) { return writeSpoilName(info.param); });

}  // namespace
