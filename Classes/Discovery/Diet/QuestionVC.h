#pragma once
// The questionnaire page ("体质测评" when opened for the constitution, typeString "diet"): seven
// questions shown one at a time, each answered by one option; the answers go to the server and
// a submission answered with status 0 opens the diet plan. The user's previous answers fill the
// questions the user has not answered yet. Laid out by its interface file ("QuestionVC").
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "ui/Nib.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

class QuestionVC : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  static constexpr const char* kQuestionnairePath = "/rest/3.0/solutions/questionnaire/1000/";
  static constexpr const char* kNextTitle = "下一题";
  static constexpr const char* kSubmitTitle = "查看测试结果";

  // `type` picks the questionnaire ("diet" asks the constitution questions), `title` heads the page.
  QuestionVC(std::string type, std::string title);
  ~QuestionVC() override;

  const std::string& type() const { return typeString; }
  const std::string& pageTitle() const { return titleString; }
  // The choice flags of question k ("1" chosen), as its options show them.
  const std::vector<std::string>& choices(std::size_t k) const { return okArray.at(k); }
  // Replaces the questions shown, none answered (each {"title", "item": [texts], "type"}: "1" a
  // grid of options). The built-in questionnaires have no grid; tests lay one out through this.
  void setQuestions(fnd::Json questions);

  // The seven constitution questions.
  static fnd::Json dietQuestions();
  // The answer set: per question (keys "1".."7") the number from 1 of the last chosen option,
  // 0 when none is.
  fnd::Json dietDataArrange() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void click_nextQuestion(ui::Button* sender);
  void click_upQuestion(ui::Button* sender);
  // A tap on a button of the multiple-choice grid (tag 1200 + option index).
  void chioceBtnState(ui::Button* sender);

  void getQueDietData();
  void commitSportData();

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                           const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

 private:
  friend std::vector<ui::NibObject> buildQuestionPage(ui::Responder* owner);

  std::string typeString;
  std::string titleString;

  // The questions shown ({"title", "item": [texts], "type"}), the question index and the choice
  // flags ("1" chosen, one array per question, as many flags as options).
  fnd::Json dataArray = fnd::Json::array();
  int64_t queIndex = 0;
  std::vector<std::string> itemArray;
  std::vector<std::vector<std::string>> okArray;

  // Outlets of the interface file.
  std::weak_ptr<ui::TableView> questionTable;
  std::weak_ptr<ui::Button> theNextQuestion;
  std::weak_ptr<ui::Button> theUpQue;
  std::weak_ptr<ui::Label> titleLabel;
  std::weak_ptr<ui::View> topicView;
  std::weak_ptr<ui::Label> topicLable;
  std::weak_ptr<ui::View> contentView;

  void resetQuestions();
  void takeQuestions(fnd::Json questions);
  void applyPreviousAnswers(const fnd::Json& reply);
  void updateNextButton();
  void showQuestionLines();
  void createBtn(ui::View* container, const fnd::Json& items);
  void addHeaderView();

  // Whether the user touched question k since the page was last reset (previous answers fill
  // only untouched ones).
  std::vector<bool> answered_;
  std::weak_ptr<ui::TableView> gridTable_;
};
