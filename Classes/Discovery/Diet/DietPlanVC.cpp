/*
 * Runs the diet plan page: its layout built in code, a constitution request on each appearance,
 * and the four tile requests that follow it. A reply with a text is stored in physiqueString_, and
 * then every tile's scene document is fetched and the grid reloaded. Each tile's document and
 * failure text live in state indexed 0..3. cellForItemAtIndexPath reads that state to draw a tile,
 * and didSelectItemAtIndexPath reads it to push a MealListVC (tiles 0 and 1) or a FruitController
 * (2 and 3). Network callbacks capture only a weak pointer to the page.
 */
#include "Discovery/Diet/DietPlanVC.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVReplyStatus.h"
#include "Core/QVNavigationController.h"
#include "Core/QVPalette.h"
#include "Core/TextHUDQV.h"
#include "Discovery/Diet/DietColors.h"
#include "Discovery/Diet/DietPlanCollectionCell.h"
#include "Discovery/Diet/FruitController.h"
#include "Discovery/Diet/MealListVC.h"
#include "Discovery/Diet/QuestionVC.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/HTTPManager.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/FlowLayout.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Nib.h"

namespace {

constexpr ui::Color kConstitution = ui::Color::hex(0xfe4c4c);  // the constitution named on the plan

constexpr double kResultHeight = 96;
constexpr const char* kCellIdentifier = "DietPlanCollectionCell";

// One grid tile: its caption, its bundled image name, the partner path it fetches, and whether its
// request sends the user's constitution as "tizhi".
struct Tile {
  const char* label;
  const char* image;
  const char* path;
  bool byConstitution;
};

// Order matters. sceneDocument and sceneFailures_ use the same indices, selection sends 0 and 1 to
// MealListVC and 2 and 3 to FruitController, and only the first two send the constitution.
constexpr Tile kTiles[4] = {
    {"应季食单", "ic_yingjishidan", "/open/scene/recipe?", true},
    {"汤粥补水", "ic_tangzhoubushui", "/open/scene/soup?", true},
    {"水果超人", "ic_shuiguochaoren", "/open/scene/shuiguo", false},
    {"无肉不欢", "ic_buroubuhuan", "/open/scene/rou", false},
};

// The page's view: the result line with the cover over it, and below them the grid, whose height
// the page sets through its constraint.
class DietPlanView : public ui::View {
 public:
  using ui::View::View;
  std::shared_ptr<ui::LayoutConstraint> gridHeight;
  std::weak_ptr<ui::View> grid;

  // The grid is placed by hand on each layout pass: 5 points in on each side, 10 below the result
  // strip, and as tall as the gridHeight constant, or zero with no constraint. On a 375-wide page
  // this gives {5, 106, 365, constant}.
  void layoutSubviews() override {
    ui::View::layoutSubviews();
    const ui::Rect b = bounds();
    if (auto g = grid.lock()) g->setFrame({5, kResultHeight + 10, b.width() - 10, gridHeight ? gridHeight->constant() : 0});
  }
};

}  // namespace

// The cover is added after the result strip, so it sits over the physique label until
// applyConstitution hides it.
std::vector<ui::NibObject> buildDietPlanPage(ui::Responder* owner) {
  auto* page = dynamic_cast<DietPlanVC*>(owner);
  const double W = 375, H = 603;
  auto root = std::make_shared<DietPlanView>(ui::Rect{0, 0, W, H});
  root->setBackgroundColor(DietColors::kPageBackground);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

  auto result = std::make_shared<ui::View>(ui::Rect{0, 0, W, kResultHeight});
  result->setBackgroundColor(ui::Color::white());
  result->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(result);
  auto label = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{15, 0, W - 30, kResultHeight}), "physiqueLabel");
  label->setFont(ui::Font::boldSystem(20));
  label->setTextColor(kConstitution);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setAutoresizingMask(ui::FlexibleWidth);
  result->addSubview(label);

  auto cover = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, kResultHeight}), "topCoverView");
  cover->setBackgroundColor(ui::Color::white());
  cover->setAutoresizingMask(ui::FlexibleWidth);
  auto invite = std::make_shared<ui::Label>(ui::Rect{15, 22, W - 30, 26});
  invite->setText("您还没有测过体质");
  invite->setFont(ui::Font::boldSystem(18));
  invite->setTextColor(QVPalette::kTextPrimary);
  invite->setTextAlignment(ui::TextAlignment::Center);
  invite->setAutoresizingMask(ui::FlexibleWidth);
  cover->addSubview(invite);
  auto hint = std::make_shared<ui::Label>(ui::Rect{15, 52, W - 30, 20});
  hint->setText("点击这里开始体质测评");
  hint->setFont(ui::Font::system(14));
  hint->setTextColor(QVPalette::kLink);
  hint->setTextAlignment(ui::TextAlignment::Center);
  hint->setAutoresizingMask(ui::FlexibleWidth);
  cover->addSubview(hint);
  root->addSubview(cover);

  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setMinimumInteritemSpacing(1);
  layout->setMinimumLineSpacing(1);
  // The grid starts square at W - 10; after that its height comes from gridHeight through
  // layoutSubviews.
  auto grid = ui::Nib::outlet(std::make_shared<ui::CollectionView>(ui::Rect{5, kResultHeight + 10, W - 10, W - 10}, layout),
                              "dietCollectionView");
  grid->setBackgroundColor(ui::Color::clear());  // the page shows through the 1-point gaps
  grid->setScrollEnabled(false);
  root->addSubview(grid);
  root->grid = grid;
  // The constraint only carries a constant for layoutSubviews to read; viewDidLoad resets it to
  // the screen width minus 10.
  root->gridHeight = std::make_shared<ui::LayoutConstraint>(W - 10);
  root->gridHeight->setView(root);

  if (page) {
    page->physiqueLabel = label;
    page->topCoverView = cover;
    page->dietCollectionView = grid;
    page->DietCollectionviewHeight = root->gridHeight;
    grid->setDataSource(page->sharedAs<DietPlanVC>());
    grid->setDelegate(page->sharedAs<DietPlanVC>());
  }
  return {root};
}

BEXO_NIB(DietPlanVC) { return buildDietPlanPage(owner); }

DietPlanVC::DietPlanVC() = default;

DietPlanVC::~DietPlanVC() = default;

// Any index outside 0..3 yields an empty path.
std::string DietPlanVC::scenePath(int index) {
  return index >= 0 && index < 4 ? kTiles[index].path : "";
}

void DietPlanVC::loadView() { ui::Nib::loadView(*this, "DietPlanVC"); }

void DietPlanVC::viewDidLoad() {
  setTitle("测试结果");
  if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
  // Tiles are w/2 - 10 tall (see sizeForItemAtIndexPath), so a square grid of screen width minus
  // 10 fits two rows: for 365, 2 × 172.5 + 1 = 346.
  if (auto height = DietCollectionviewHeight.lock()) height->setConstant(ui::Application::screenSize().width - 10);
  if (auto grid = dietCollectionView.lock()) grid->registerNib(kCellIdentifier, kCellIdentifier);

  // The button and the cover's tap both open the questionnaire through DietPlan; viewWillAppear
  // hides the button until a non-empty constitution arrives.
  retestButton_ = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{0, 0, 60, 40}), "retestButton");
  retestButton_->setTitle("重测");
  retestButton_->setTitleColor(QVPalette::kLink);
  retestButton_->setContentEdgeInsets({0, 0, 0, -35});
  retestButton_->addTarget(this, &DietPlanVC::DietPlan, ui::ControlEvents::TouchUpInside);
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(retestButton_));

  if (auto cover = topCoverView.lock()) {
    cover->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(sharedAs<DietPlanVC>(), &DietPlanVC::DietPlan);
    cover->addGestureRecognizer(tap);
  }

  backButton_ = ui::Nib::outlet(QVNavigationController::makeBackButton(), "backButton");
  backButton_->addTarget(this, &DietPlanVC::testBack, ui::ControlEvents::TouchUpInside);
  navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(backButton_));
}

void DietPlanVC::viewWillAppear(bool) {
  // Hidden on every appearance; applyConstitution shows it again only when the reply names a
  // constitution.
  if (retestButton_) retestButton_->setHidden(true);
  requestDietPlanData();
}

void DietPlanVC::requestDietPlanData() {
  auto account = QVAccount::accountFromSandBox();
  // A missing account sends an empty token instead of skipping the request.
  fnd::Json params{{"token", account ? account->token : std::string()}};
  std::weak_ptr<DietPlanVC> weak = weakAs<DietPlanVC>();
  QVHTTPSessionManager::GETWithPath(
      kConstitutionPath, params, false, false, true,
      fnd::weakly(weak, [](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        self->applyConstitution(reply);
      }),
      fnd::weakly(weak, [](const auto& self, const net::TaskPtr&, const net::Error&) {
        // A transport failure has no reply to inspect, so null is passed as the reply.
        self->constitutionFailed(nullptr);
      }));
}

// Before the user's constitution is known the page would invite a test already taken: it says the
// load failed in the page's place and asks again on a tap. A result once shown stays.
void DietPlanVC::constitutionFailed(const fnd::Json* reply) {
  // No retry view is laid over the page when show returns no text, or when any constitution is
  // already held, even "".
  const std::string said = QVLoadFailure::show(reply, "网络不给力");
  if (said.empty() || physiqueString_) return;
  std::weak_ptr<DietPlanVC> weak = weakAs<DietPlanVC>();
  QVLoadFailure::offerRetryOver(*view(), view()->bounds(), said, fnd::weakly(weak, &DietPlanVC::requestDietPlanData));
}

void DietPlanVC::applyConstitution(const fnd::Json& reply) {
  // The "physical" member of the reply's result must be a text to go on; a number or a missing key
  // takes the branch below.
  const fnd::Json* physical = fnd::member(QVReplyStatus::result(reply), "physical");
  // Without a text there is nothing to show or to send as "tizhi": the page stays as it was, and
  // says so when the reply was no answer at all.
  if (!physical || !physical->is_string()) {
    // Only a reply that did not succeed, or has no object for QVListReply::object, is reported; a
    // successful reply without a text is passed over quietly.
    if (!QVReplyStatus::succeeded(reply) || !QVListReply::object(reply)) constitutionFailed(&reply);
    return;
  }
  // A retry view left by an earlier failure is removed once a text arrives.
  QVLoadFailure::clearRetryOver(*view());
  const std::string& code = physical->get_ref<const std::string&>();
  // An empty code means not tested: the cover and the hidden retest button stay as they are, yet
  // "" is still stored below.
  if (!code.empty()) {
    if (retestButton_) retestButton_->setHidden(false);
    if (auto cover = topCoverView.lock()) cover->setHidden(true);
    if (auto label = physiqueLabel.lock()) {
      ui::AttributedString text("您的体质属于", {.color = QVPalette::kTextPrimary});
      text.append(code);
      label->setAttributedText(std::move(text));
    }
  }
  // Stored before the tile requests, because requestSeasonalDishesData reads it for "tizhi".
  physiqueString_ = code;
  // Each usable reply refetches all four documents, so one appearance leads to five requests in
  // all.
  for (int i = 0; i < 4; ++i) requestSeasonalDishesData(i);
  if (auto grid = dietCollectionView.lock()) grid->reloadData();
}

// Any index other than 0..2 falls to the fourth document, so callers check the index first.
fnd::Json& DietPlanVC::sceneDocument(int index) {
  switch (index) {
    case 0: return oneJsonDict_;
    case 1: return twoJsonDict_;
    case 2: return threeJsonDict_;
    default: return fourJsonDict_;
  }
}

void DietPlanVC::requestSeasonalDishesData(int index) {
  if (index < 0 || index >= 4) return;
  // A fresh manager is made for each request, with a timeout of 10 and "text/html" added to the
  // acceptable response types.
  net::HTTPManager manager;
  manager.requestSerializer().setTimeoutInterval(10);
  manager.requestSerializer().setValue("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  manager.responseSerializer().addAcceptableContentType("text/html");
  fnd::Json params = fnd::Json::object();
  if (kTiles[index].byConstitution) params["tizhi"] = physiqueString_.value_or("");
  std::weak_ptr<DietPlanVC> weak = weakAs<DietPlanVC>();
  manager.GET(
      net::partnerAddress() + kTiles[index].path, params,
      fnd::weakly(weak, [index](const auto& self, const net::TaskPtr&, const fnd::Json& reply) {
        // Only a document can be shown; anything else counts as a failed request.
        if (!reply.is_object()) return self->sceneFailed(index);
        // A good reply replaces the held document and clears the tile's failure text, which
        // reloads the grid only if a failure was showing.
        self->sceneDocument(index) = reply;
        self->showSceneFailure(index, "");
      }),
      fnd::weakly(weak, [index](const auto& self, const net::TaskPtr&, const net::Error&) {
        self->sceneFailed(index);
      }));
}

// A tile without its document would take a tap and open nothing: it says the load failed in its
// picture's place, and its tap (which asks again) is the retry. A document held from before stays.
void DietPlanVC::sceneFailed(int index) {
  if (!sceneDocument(index).is_object()) showSceneFailure(index, "网络不给力");
}

void DietPlanVC::showSceneFailure(int index, std::string said) {
  // Equal text returns early, so repeated successes or failures don't reload the grid each time.
  if (sceneFailures_[std::size_t(index)] == said) return;
  sceneFailures_[std::size_t(index)] = std::move(said);
  if (auto grid = dietCollectionView.lock()) grid->reloadData();
}

void DietPlanVC::DietPlan() {
  // A new questionnaire page is made on each call and pushed only when the page is in a navigation
  // stack.
  auto questions = std::make_shared<QuestionVC>("diet", "体质测评");
  if (auto nav = navigationController()) nav->pushViewController(questions, true);
}

void DietPlanVC::testBack() {
  if (auto nav = navigationController()) nav->popToRootViewController(true);
}

// The section argument is ignored: there are always four tiles.
int DietPlanVC::numberOfItemsInSection(ui::CollectionView*, int) { return 4; }

std::shared_ptr<ui::CollectionViewCell> DietPlanVC::cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                           const ui::IndexPath& indexPath) {
  if (!collectionView) return nullptr;
  auto cell = collectionView->dequeueReusableCellAs<DietPlanCollectionCell>(kCellIdentifier, indexPath);
  if (!cell || indexPath.item() < 0 || indexPath.item() >= 4) return cell;
  const Tile& tile = kTiles[indexPath.item()];
  if (auto label = cell->dietLabel.lock()) label->setText(tile.label);
  auto content = cell->contentView();
  // A reused cell may carry an earlier retry view, so it is removed before deciding whether to add
  // one.
  QVLoadFailure::clearRetryOver(*content);
  // Before a constitution is known a tap opens nothing anyway, and asks nothing again.
  const std::string& failure = sceneFailures_[std::size_t(indexPath.item())];
  // A failure text with physiqueString_ "" still draws the picture, since tapping then only shows
  // kNotTestedText.
  const bool failed = !failure.empty() && physiqueString_ && !physiqueString_->empty();
  if (auto image = cell->dietImage.lock()) {
    image->setImage(ui::Image::named(tile.image));
    image->setHidden(failed);
    if (failed) {
      // Not a target of its own: the tile's selection asks again.
      auto retry = QVLoadFailure::makeView({0, image->frame().y() - 16, content->bounds().width(), 100}, failure, {});
      retry->setUserInteractionEnabled(false);
      content->addSubview(retry);
    }
  }
  return cell;
}

std::optional<ui::Size> DietPlanVC::sizeForItemAtIndexPath(ui::CollectionView* collectionView, ui::CollectionViewLayout*,
                                                           const ui::IndexPath&) {
  // Two tiles per row with a 1-point gap: a 365-wide grid gives tiles 182 wide (2 × 182 + 1 = 365)
  // and 172.5 high, matching the cell's 182×172 layout.
  const double w = collectionView ? collectionView->bounds().width() : 0;
  return ui::Size{w * 0.5 - 0.5, w * 0.5 - 10};
}

void DietPlanVC::didSelectItemAtIndexPath(ui::CollectionView*, const ui::IndexPath& indexPath) {
  const int index = indexPath.item();
  if (index < 0 || index >= 4) return;
  // Before any constitution text is known there is nothing to send as "tizhi" and nothing to say.
  if (!physiqueString_) return;
  // An empty code means the user hasn't tested, so a hint is shown instead of opening anything.
  if (physiqueString_->empty()) {
    TextHUDQV::showText(kNotTestedText, 2);
    return;
  }
  // Each tap clears the tile's failure and refetches its document, but the push below uses
  // whatever document is already held, so after a failure the first tap only retries.
  showSceneFailure(index, "");
  requestSeasonalDishesData(index);
  const fnd::Json& doc = sceneDocument(index);
  if (!doc.is_object()) return;
  std::shared_ptr<ui::ViewController> list;
  // Tiles 0 and 1 hold dish documents for MealListVC; tiles 2 and 3 hold food documents for
  // FruitController.
  if (index < 2) {
    auto meals = std::make_shared<MealListVC>();
    meals->setCondic(doc);
    list = meals;
  } else {
    auto fruit = std::make_shared<FruitController>();
    fruit->setCondic(doc);
    list = fruit;
  }
  if (auto nav = navigationController()) nav->pushViewController(list, true);
}
