/*
 * Runs the questionnaire as a table showing one question at a time. queIndex picks the entry of
 * dataArray shown, and okArray holds one row of "0"/"1" flags per question that option rows, grid
 * buttons and the previous-answers reply all write. viewDidLoad registers the cells and requests
 * the previous answers; viewWillAppear resets everything and redraws. Each tap changes flags, then
 * calls updateNextButton and reloads. "Next" advances until its title becomes the submit title;
 * the following tap posts dietDataArrange and, on status 0, opens the diet plan.
 */
#include "Discovery/Diet/QuestionVC.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Core/QVAccount.h"
#include "Core/QVCategory.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Core/UITableViewTLCategory.h"
#include "Discovery/Diet/DietColors.h"
#include "Discovery/Diet/DietPlanVC.h"
#include "Discovery/Diet/MultipleChoiceCell.h"
#include "Discovery/Diet/QueSleepCell.h"
#include "Discovery/Diet/QuestionDataCell.h"
#include "foundation/Mapper.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

namespace {

constexpr ui::Color kQuestionBadge = ui::Color::hex(0xffc000);    // the question's number
constexpr ui::Color kPreviousOutline = ui::Color::hex(0xdddddd);  // the "previous" button
constexpr ui::Color kNextOn = ui::Color::hex(0xfe4c4c);           // "next" once an answer is chosen
constexpr ui::Color kNextOff = ui::Color::lightGray();            // and before

constexpr double kHeaderHeight = 144;
constexpr double kButtonsHeight = 76;
// Grid buttons carry kGridTagBase plus their option index, so chioceBtnState can recover the index
// from the tag: tag 1203 is option 3.
constexpr int kGridTagBase = 1200;

ui::Color nextColor() { return kNextOn; }

// Registers the button as outlet `name`, rounds it into a pill with half its height as radius, and
// keeps it at the page's bottom edge when the page grows.
std::shared_ptr<ui::Button> footButton(ui::Rect frame, const char* title, const char* name) {
  auto b = ui::Nib::outlet(std::make_shared<ui::Button>(frame), name);
  b->setTitle(title);
  b->titleLabel()->setFont(ui::Font::system(16));
  b->setCornerRadius(frame.height() / 2);
  b->setAutoresizingMask(ui::FlexibleTopMargin);
  return b;
}

// A previous answer as an option number, or 0 when it names no option: integers and texts of
// digits count, anything else (fractions, null, other text) names none.
int64_t answerNumber(const fnd::Json* v) {
  if (!v) return 0;
  if (v->is_number_integer()) return v->get<int64_t>();
  // Unsigned values are capped at 2^30 before the cast so none turns negative;
  // applyPreviousAnswers rejects any value beyond the option count anyway.
  if (v->is_number_unsigned()) return int64_t(std::min<uint64_t>(v->get<uint64_t>(), 1u << 30));
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // Only whole floats count: 3.0 gives 3, 2.5 gives 0.
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e9 ? int64_t(d) : 0;
  }
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    // At most nine digits keeps std::stoll in range; "03" gives 3, while "-1" or "3a" give 0.
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return 0;
    return std::stoll(s);
  }
  return 0;
}

// The answers the user gave last time: "result"'s "surverContent", keyed by the question's
// number from "1".
struct PreviousAnswers {
  std::map<std::string, fnd::Json> byQuestion;

  // Question k is stored under key k + 1, so index 0 looks up "1". A missing key gives 0, which
  // names no option.
  int64_t optionOf(std::size_t question) const {
    auto it = byQuestion.find(std::to_string(question + 1));
    return it == byQuestion.end() ? 0 : answerNumber(&it->second);
  }

  static const fnd::Fields<PreviousAnswers>& mapping() {
    static const fnd::Fields<PreviousAnswers> fields{{"byQuestion", "surverContent", &PreviousAnswers::byQuestion}};
    return fields;
  }
};

// Status 0 counts as a number or as the text "0"; a missing status or any other type counts as
// refused.
bool statusIsZero(const fnd::Json& reply) {
  const fnd::Json* s = fnd::member(reply, "status");
  if (!s) return false;
  if (s->is_number_integer() || s->is_number_unsigned()) return s->get<int64_t>() == 0;
  return s->is_string() && s->get_ref<const std::string&>() == "0";
}

}  // namespace

// Outlets, data source, delegate and button targets are wired only when the owner is a QuestionVC;
// otherwise the views come back unbound. The card is 603 − 74 − 76 = 453 high, which leaves the
// bottom 76 points for the two buttons.
std::vector<ui::NibObject> buildQuestionPage(ui::Responder* owner) {
  auto* page = dynamic_cast<QuestionVC*>(owner);
  const double W = 375, H = 603;
  auto root = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  root->setBackgroundColor(DietColors::kPageBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto badge = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{16, 12, 50, 50}), "topicView");
  badge->setBackgroundColor(kQuestionBadge);
  root->addSubview(badge);
  auto number = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, 0, 50, 50}), "topicLable");
  number->setFont(ui::Font::boldSystem(14));
  number->setTextColor(ui::Color::white());
  number->setTextAlignment(ui::TextAlignment::Center);
  badge->addSubview(number);

  auto line = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{78, 12, W - 94, 50}), "titleLabel");
  line->setFont(ui::Font::boldSystem(16));
  line->setTextColor(QVPalette::kTextPrimary);
  line->setNumberOfLines(2);
  line->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(line);

  const double cardTop = 74;
  auto card = ui::Nib::outlet(
      std::make_shared<ui::View>(ui::Rect{12, cardTop, W - 24, H - cardTop - kButtonsHeight}), "contentView");
  card->setClipsToBounds(true);
  card->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(card);
  auto table = ui::Nib::outlet(std::make_shared<ui::TableView>(ui::Rect{0, 0, W - 24, H - cardTop - kButtonsHeight}),
                               "questionTable");
  table->setBackgroundColor(ui::Color::clear());
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  card->addSubview(table);

  // Two equal buttons with 16-point gaps: bw = (375 − 48) / 2 = 163.5 at y = 603 − 76 + 16 = 543,
  // with the second at x = 32 + 163.5 = 195.5.
  const double bw = (W - 16 * 3) / 2, by = H - kButtonsHeight + 16;
  auto up = footButton({16, by, bw, 44}, "上一题", "theUpQue");
  up->setBackgroundColor(ui::Color::white());
  up->setTitleColor(QVPalette::kTextSecondary);
  up->setBorderColor(kPreviousOutline);
  up->setBorderWidth(1);
  up->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleRightMargin);
  root->addSubview(up);
  auto next = footButton({32 + bw, by, bw, 44}, QuestionVC::kNextTitle, "theNextQuestion");
  next->setTitleColor(ui::Color::white());
  next->setBackgroundColor(kNextOff);
  next->setEnabled(false);
  next->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleLeftMargin);
  root->addSubview(next);

  if (page) {
    page->topicView = badge;
    page->topicLable = number;
    page->titleLabel = line;
    page->contentView = card;
    page->questionTable = table;
    page->theUpQue = up;
    page->theNextQuestion = next;
    table->setDataSource(page->sharedAs<QuestionVC>());
    table->setDelegate(page->sharedAs<QuestionVC>());
    up->addTarget(page, &QuestionVC::click_upQuestion, ui::ControlEvents::TouchUpInside);
    next->addTarget(page, &QuestionVC::click_nextQuestion, ui::ControlEvents::TouchUpInside);
  }
  return {root};
}

BEXO_NIB(QuestionVC) { return buildQuestionPage(owner); }

QuestionVC::QuestionVC(std::string type, std::string title)
    : typeString(std::move(type)), titleString(std::move(title)) {
  setExtendsUnderTopBar(false);
}

QuestionVC::~QuestionVC() = default;

// Every question is type "0", one row per option, in the order dietDataArrange numbers "1" to "7".
// The option counts are 4, 5, 8, 4, 4, 10 and 14.
fnd::Json QuestionVC::dietQuestions() {
  auto q = [](const char* title, std::vector<std::string> items) {
    return fnd::Json{{"title", title}, {"item", std::move(items)}, {"type", "0"}};
  };
  return fnd::Json::array({
      q("您的形体是？", {"肌肉结实", "只是腹部肥胖或者四肢沉重，拖泥带水", "体型偏瘦", "皮肉松软"}),
      q("什么天气让您明显觉得不舒服？", {"寒冷冬季", "暑热炎夏(闷热)", "阴雨连绵", "烈日干燥", "都还好"}),
      q("您的性格特征？", {"内向", "随和开朗", "时常感到情绪低沉或者精神不振", "容易受到惊吓", "容易急躁",
                           "敏感，感情脆弱", "遇事容易紧张，焦虑不安", "温和能忍耐"}),
      q("您的大便情况？",
        {"干稀正常", "经常大便干燥", "经常大便不成形或者溏薄", "经常大便粘滞(粘在马桶上)解不尽"}),
      q("您的小便情况？", {"正常", "小便颜色深", "小便混浊泡沫多", "小便清长或者时常夜尿"}),
      q("观察一下自己？",
        {"肤色润泽", "肤色暗淡或者有色素沉着(斑)", "额头油脂多", "面部鼻部油脂多", "易生且较多的痤疮粉刺",
         "皮肤缺乏光泽，少血色", "口唇的颜色比较偏暗", "常常感到皮肤干燥", "卷起舌头看一下舌根血管有明显紫色",
         "容易有黑眼圈"}),
      q("下列哪些描述更像您？",
        {"稍微一活动就容易感觉疲乏或者出虚汗", "喜欢安静懒得说话", "比一般人耐受不了寒冷(寒冬，夏天的空调等)",
         "天气稍一转凉便会手脚发凉或者背部或腰膝部怕冷", "觉得口干，不停喝水也无济于事",
         "经常感到手脚心或者脸上发热", "平时痰多特别是咽喉部总感觉有痰堵着", "饭吃的不多，饭后却觉得腹部胀满或胸闷",
         "时常有口臭或者口苦的现象", "带下色黄(女)或者阴囊潮湿(男)", "经常容易忘事(健忘)",
         "皮肤在不知不觉中会出现青紫瘀斑(皮下出血)", "经常无缘无故叹气", "以上问题基本没有"}),
  });
}

// Always writes keys "1" to "7", with 0 for any question past okArray. The scan keeps the last
// "1", so flags {"0","1","0","1"} give 4.
fnd::Json QuestionVC::dietDataArrange() const {
  fnd::Json answer = fnd::Json::object();
  for (std::size_t k = 0; k < 7; ++k) {
    int chosen = 0;
    if (k < okArray.size())
      for (std::size_t i = 0; i < okArray[k].size(); ++i)
        if (okArray[k][i] == "1") chosen = int(i) + 1;
    answer[std::to_string(k + 1)] = chosen;
  }
  return answer;
}

void QuestionVC::loadView() { ui::Nib::loadView(*this, "QuestionVC"); }

// The previous answers are requested only here; applyPreviousAnswers works on whatever okArray
// holds when the reply arrives and checks every index against it.
void QuestionVC::viewDidLoad() {
  setTitle(titleString);
  if (auto badge = topicView.lock()) badge->setCornerRadius(25);
  if (auto card = contentView.lock()) {
    card->setCornerRadius(12);
    card->setBackgroundColor(ui::Color::white());
  }
  if (auto table = questionTable.lock()) {
    UITableViewTLCategory::registerCellsWithClasses(
        *table, {UITableViewTLCategory::cellClass<QuestionDataCell>(), UITableViewTLCategory::cellClass<MultipleChoiceCell>(),
                 UITableViewTLCategory::cellClass<QueSleepCell>()});
    table->setTableFooterView(std::make_shared<ui::View>());
  }
  addHeaderView();
  if (typeString == "diet") getQueDietData();
}

// Only the "diet" type gets a picture; any other type gets an empty header 144 high.
void QuestionVC::addHeaderView() {
  auto table = questionTable.lock();
  if (!table) return;
  // The card is narrower than the screen: the picture takes the card's width.
  const double w = table->bounds().width();
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, w, kHeaderHeight});
  auto picture = std::make_shared<ui::ImageView>(ui::Rect{0, 0, w, kHeaderHeight});
  picture->setContentMode(ui::ContentMode::ScaleAspectFill);
  picture->setClipsToBounds(true);
  picture->setAutoresizingMask(ui::FlexibleWidth);
  if (typeString == "diet") picture->setImage(ui::Image::named("qv_diet"));
  header->addSubview(picture);
  table->setTableHeaderView(header);
}

void QuestionVC::resetQuestions() {
  takeQuestions(typeString == "diet" ? dietQuestions() : fnd::Json::array());
}

// Each question gets as many "0" flags as it has "item" entries, and answered_ gets one false per
// question. This keeps dataArray, okArray and answered_ the same length, which later code indexes
// together. queIndex goes back to the first question.
void QuestionVC::takeQuestions(fnd::Json questions) {
  itemArray.clear();
  okArray.clear();
  queIndex = 0;
  dataArray = std::move(questions);
  for (const auto& q : dataArray) okArray.emplace_back(q["item"].size(), "0");
  answered_.assign(okArray.size(), false);
}

// Only reloads the table; the question lines refresh when numberOfRowsInSection runs.
void QuestionVC::setQuestions(fnd::Json questions) {
  takeQuestions(std::move(questions));
  if (auto table = questionTable.lock()) table->reloadData();
}

void QuestionVC::viewWillAppear(bool) {
  resetQuestions();
  // A return shows the fresh state, so what is shown is what a submission sends.
  if (auto next = theNextQuestion.lock()) next->setTitle(kNextTitle);
  showQuestionLines();
  updateNextButton();
  if (auto table = questionTable.lock()) table->reloadData();
}

// Sends the stored account's token, or an empty one when none is stored. A failed request does
// nothing, so the questions stay unanswered.
void QuestionVC::getQueDietData() {
  auto account = QVAccount::accountFromSandBox();
  fnd::Json params{{"token", account ? account->token : std::string()}};
  std::weak_ptr<QuestionVC> weak = weakAs<QuestionVC>();
  QVHTTPSessionManager::GETWithPath(
      kQuestionnairePath, params, false, false, true,
      fnd::weakly(weak, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyPreviousAnswers(reply);
      }),
      [](const net::TaskPtr&, const net::Error&) {});
}

void QuestionVC::applyPreviousAnswers(const fnd::Json& reply) {
  const auto previous = fnd::map<PreviousAnswers>(QVReplyStatus::result(reply));
  // An empty or late reply never wipes what the user chose: it only fills questions left alone.
  if (!previous.byQuestion.empty()) {
    for (std::size_t k = 0; k < okArray.size() && k < 7; ++k) {
      if (answered_[k]) continue;
      const int64_t a = previous.optionOf(k);
      // Out-of-range answers are skipped: for a question with four options only 1–4 set a flag, so
      // 0 and 5 leave it as it is. A question that already shows a choice keeps it.
      if (a < 1 || a > int64_t(okArray[k].size())) continue;
      if (std::find(okArray[k].begin(), okArray[k].end(), "1") != okArray[k].end()) continue;
      okArray[k][std::size_t(a - 1)] = "1";
    }
  }
  updateNextButton();
  if (auto table = questionTable.lock()) table->reloadData();
}

// Enables "next" only when the shown question has a "1"; a queIndex outside okArray leaves it
// disabled.
void QuestionVC::updateNextButton() {
  auto next = theNextQuestion.lock();
  if (!next) return;
  bool any = false;
  if (queIndex >= 0 && std::size_t(queIndex) < okArray.size())
    any = std::find(okArray[std::size_t(queIndex)].begin(), okArray[std::size_t(queIndex)].end(), "1") !=
          okArray[std::size_t(queIndex)].end();
  next->setBackgroundColor(any ? nextColor() : kNextOff);
  next->setEnabled(any);
}

// At queIndex 2 the title line reads "3、" plus the question's title and the badge reads "3题";
// outside dataArray both are blank.
void QuestionVC::showQuestionLines() {
  const bool shown = queIndex >= 0 && std::size_t(queIndex) < dataArray.size();
  if (auto line = titleLabel.lock())
    line->setText(shown ? std::to_string(queIndex + 1) + "、" + fnd::textValue(dataArray[std::size_t(queIndex)], "title")
                        : std::string());
  if (auto number = topicLable.lock()) number->setText(shown ? std::to_string(queIndex + 1) + "题" : std::string());
}

// The button's title sets the mode: any title other than kNextTitle means the last question is
// shown, and the tap submits. With 7 questions, the tap at index 5 changes the title to
// kSubmitTitle and moves to index 6, so the tap after that submits. queIndex never goes past count
// − 1.
void QuestionVC::click_nextQuestion(ui::Button* sender) {
  if (!sender) return;
  if (sender->title(ui::ControlState::Normal).value_or("") != kNextTitle) {
    commitSportData();
    return;
  }
  const int64_t count = int64_t(dataArray.size());
  if (queIndex == count - 2) sender->setTitle(kSubmitTitle);
  if (queIndex < count - 1) ++queIndex;
  showQuestionLines();
  updateNextButton();
  if (auto table = questionTable.lock()) table->reloadData();
}

// Going back always restores kNextTitle, because only the step from count − 2 sets the submit
// title again.
void QuestionVC::click_upQuestion(ui::Button*) {
  if (auto next = theNextQuestion.lock()) next->setTitle(kNextTitle);
  if (queIndex > 0) --queIndex;
  // The button follows the shown question's choice, so no question is passed unanswered.
  showQuestionLines();
  updateNextButton();
  if (auto table = questionTable.lock()) table->reloadData();
}

// Only "diet" sends real answers; other types send an empty object. The answer travels as a JSON
// string, or "{}" when it cannot be serialized.
void QuestionVC::commitSportData() {
  const fnd::Json answer = typeString == "diet" ? dietDataArrange() : fnd::Json::object();
  auto account = QVAccount::accountFromSandBox();
  fnd::Json params{{"token", account ? account->token : std::string()},
                   {"answer", QVCategory::objectTojsonString(answer).value_or("{}")}};
  ui::GifIndicator::show();
  std::weak_ptr<QuestionVC> weak = weakAs<QuestionVC>();
  QVHTTPSessionManager::POSTWithPath(
      kQuestionnairePath, params, false, false, true,
      [weak](const net::TaskPtr&, const fnd::Json& reply) {
        // The indicator is dismissed before the page check, so it goes away even when the page has
        // closed.
        ui::GifIndicator::dismiss();
        auto self = weak.lock();
        if (!self) return;
        if (!statusIsZero(reply)) {
          // Refused answers stay on the last question, so the user can send them again.
          ui::ProgressHUD::showError(QVReplyStatus::message(reply));
          return;
        }
        if (auto nav = self->navigationController()) nav->pushViewController(std::make_shared<DietPlanVC>(), true);
      },
      [](const net::TaskPtr&, const net::Error&) {
        ui::GifIndicator::dismiss();
        // The last question stays for another try; the user must hear why nothing happened.
        ui::ProgressHUD::showError("网络不给力");
      });
}

// Besides counting, this refreshes the question lines and rebuilds itemArray, which
// cellForRowAtIndexPath reads by row. A grid question (any "type" other than "0") is one row and
// leaves itemArray as it was.
int QuestionVC::numberOfRowsInSection(ui::TableView*, int) {
  if (queIndex < 0 || std::size_t(queIndex) >= dataArray.size()) return 0;
  const fnd::Json& q = dataArray[std::size_t(queIndex)];
  showQuestionLines();
  if (fnd::textValue(q, "type") != "0") return 1;
  itemArray.clear();
  if (const fnd::Json* items = fnd::member(q, "item"); items && items->is_array())
    for (const auto& item : *items) itemArray.push_back(fnd::textValue(item));
  return int(itemArray.size());
}

std::shared_ptr<ui::TableViewCell> QuestionVC::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                     const ui::IndexPath& indexPath) {
  // A negative queIndex becomes a huge size_t here and fails the check, so no cell is returned.
  if (!tableView || std::size_t(queIndex) >= dataArray.size() || std::size_t(queIndex) >= okArray.size())
    return nullptr;
  const fnd::Json& q = dataArray[std::size_t(queIndex)];
  const auto& flags = okArray[std::size_t(queIndex)];
  if (fnd::textValue(q, "type") != "0") {
    auto cell = tableView->dequeueReusableCellAs<MultipleChoiceCell>("MultipleChoiceCell", indexPath);
    if (!cell) return nullptr;
    updateNextButton();
    if (auto grid = cell->choiceView.lock()) {
      // The grid is measured before the table lays the cell out: take the table's width now.
      grid->setFrame({0, 0, tableView->bounds().width(), MultipleChoiceCell::kHeight});
      const fnd::Json* items = fnd::member(q, "item");
      // Each build of the grid row makes createBtn discard and recreate every button, so after a
      // reload the buttons match okArray.
      createBtn(grid.get(), items ? *items : fnd::Json::array());
    }
    return cell;
  }
  auto cell = tableView->dequeueReusableCellAs<QuestionDataCell>("QuestionDataCell", indexPath);
  if (!cell) return nullptr;
  const auto row = std::size_t(indexPath.row);
  // Rows past itemArray or flags show blank and unchosen instead of reading out of range.
  cell->showOption(row < itemArray.size() ? itemArray[row] : std::string(), row < flags.size() && flags[row] == "1");
  return cell;
}

// The "sleep" type always gets the option-row height, even for a grid question. Otherwise a grid
// question is 222 high and an option row 56.
std::optional<double> QuestionVC::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  if (typeString == "sleep") return QuestionDataCell::kHeight;
  if (std::size_t(queIndex) < dataArray.size() && fnd::textValue(dataArray[std::size_t(queIndex)], "type") != "0")
    return MultipleChoiceCell::kHeight;
  return QuestionDataCell::kHeight;
}

// Grid questions ignore row taps; their buttons go through chioceBtnState. Tapping the chosen
// option clears it, and any other tap leaves exactly one "1". With {"1","0","0"}, row 2 gives
// {"0","0","1"}, and tapping row 2 again gives all "0".
void QuestionVC::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) {
  if (std::size_t(queIndex) >= dataArray.size() || std::size_t(queIndex) >= okArray.size()) return;
  if (fnd::textValue(dataArray[std::size_t(queIndex)], "type") != "0") return;
  auto& flags = okArray[std::size_t(queIndex)];
  const auto row = std::size_t(indexPath.row);
  if (row >= flags.size()) return;
  // The question is marked touched even when the tap clears its choice, so a late previous-answer
  // reply won't refill it.
  answered_[std::size_t(queIndex)] = true;
  if (flags[row] == "1") {
    flags[row] = "0";
  } else {
    std::fill(flags.begin(), flags.end(), "0");
    flags[row] = "1";
  }
  updateNextButton();
  if (tableView) tableView->reloadData();
}

// Places buttons three to a row. At a width of 351 each button is 351 / 3 − 10 = 107 wide, columns
// start at x 10, 123 and 236, and rows step 38 from y 10. Option 4 therefore sits at (123, 48).
void QuestionVC::createBtn(ui::View* container, const fnd::Json& items) {
  // The subview list is copied first, so removing views does not change the list being walked.
  for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(container->subviews())) sub->removeFromSuperview();
  if (!items.is_array()) return;
  const double w = container->bounds().width();
  const auto& flags = okArray[std::size_t(queIndex)];
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool chosen = i < flags.size() && flags[i] == "1";
    auto b = std::make_shared<ui::Button>(
        ui::Rect{double(i % 3) * (w / 3 - 4) + 10, double(i / 3) * 38 + 10, w / 3 - 10, 30});
    b->setBackgroundColor(chosen ? DietColors::kChoiceChosen : DietColors::kChoiceFill);
    b->setCornerRadius(6);
    b->setTitleColor(chosen ? ui::Color::white() : QVPalette::kTextSecondary);
    b->titleLabel()->setFont(ui::Font::system(14));
    b->setTag(kGridTagBase + int(i));
    b->setTitle(fnd::textValue(items[i]));
    b->addTarget(this, &QuestionVC::chioceBtnState, ui::ControlEvents::TouchUpInside);
    container->addSubview(b);
  }
}

void QuestionVC::chioceBtnState(ui::Button* sender) {
  if (!sender || std::size_t(queIndex) >= okArray.size()) return;
  auto& flags = okArray[std::size_t(queIndex)];
  const int index = sender->tag() - kGridTagBase;
  if (index < 0 || std::size_t(index) >= flags.size()) return;
  answered_[std::size_t(queIndex)] = true;
  auto set = [&flags](std::size_t i, const char* v) {
    if (i < flags.size()) flags[i] = v;
  };
  const bool wasChosen = flags[std::size_t(index)] == "1";
  if (queIndex == 0) {
    // The first grid: option 0 stands alone, and options 1–3 pair off against 4–6.
    if (index == 0) {
      std::fill(flags.begin(), flags.end(), "0");
      if (!wasChosen) flags[0] = "1";
    } else {
      set(0, "0");
      set(std::size_t(index), wasChosen ? "0" : "1");
      // On the first grid, choosing 2 sets flag 2 and clears flags 0 and 5, and choosing 5 clears
      // flag 2. Unchoosing clears only that option.
      if (!wasChosen && index >= 1 && index <= 3) set(std::size_t(index + 3), "0");
      if (!wasChosen && index >= 4 && index <= 6) set(std::size_t(index - 3), "0");
    }
  } else {
    set(std::size_t(index), wasChosen ? "0" : "1");
  }
  updateNextButton();
  if (auto table = questionTable.lock()) table->reloadData();
}
