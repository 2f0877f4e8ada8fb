/*
 * Drives the dish page's three-section table. viewDidLoad reads the item JSON once into sections_
 * and then, only when the table outlet is set, adds the picture header, registers the three cell
 * classes and creates the height cache. The data source methods read only sections_ after that.
 * configure fills both visible cells and the cache's template cells, which differ in whether steps
 * are numbered and whether pictures load. The ingredients section has a footer of notes whose
 * height is measured with the same label setup that draws it.
 */
#include "Discovery/Diet/DishPracticesVC.h"

#include <algorithm>

#include "Core/UITableViewTLCategory.h"
#include "Discovery/Diet/DietListPage.h"
#include "Discovery/Diet/DietScene.h"
#include "Discovery/Diet/DishCell.h"
#include "Discovery/Diet/DishCenterCell.h"
#include "Discovery/Diet/DishDetailCell.h"
#include "Discovery/Diet/IngredientsVC.h"
#include "foundation/Log.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewHeightCache.h"

namespace {
constexpr ui::Color kNotesText = ui::Color::lightGray();                  // the dish's cooking notes
constexpr ui::Color kNotesLine = ui::Color::lightGray().withAlpha(0.1f);  // the line above them

// The notes label, as measured and as shown.
std::shared_ptr<ui::Label> notesLabel(const std::string& text, double width) {
  // Measuring and drawing both build the label here with the same font, wrapping and width, so the
  // height from notesHeight matches the label in viewForFooterInSection.
  auto label = std::make_shared<ui::Label>(ui::Rect{10, 4, width, 0});
  label->setFont(ui::Font::system(DishPracticesVC::kNotesFontSize));
  label->setTextColor(kNotesText);
  label->setNumberOfLines(0);
  label->setLineBreakMode(ui::LineBreakMode::WordWrap);
  label->setText(text);
  return label;
}

// Screen width less 10 points on each side, never negative; 375 gives 355.
double notesWidth() { return std::max(0.0, ui::Application::screenBounds().width() - 20); }
}  // namespace

DishPracticesVC::DishPracticesVC() = default;
DishPracticesVC::~DishPracticesVC() = default;

std::vector<ui::NibObject> DishPracticesVC::buildView(ui::Responder* owner) {
  auto [root, table] = DietListPage::tablePage("dishTable");
  // The table is wired to the page only when the owner is a DishPracticesVC; otherwise the root
  // comes back with a table that has no data source.
  if (auto* page = dynamic_cast<DishPracticesVC*>(owner)) {
    page->dishTable = table;
    table->setDataSource(page);
    table->setDelegate(page);
  }
  return {root};
}

BEXO_NIB(DishPracticesVC) { return DishPracticesVC::buildView(owner); }

void DishPracticesVC::loadView() { ui::Nib::loadView(*this, "DishPracticesVC"); }

void DishPracticesVC::viewDidLoad() {
  setTitle(DietScene::text(dishDict_, "itemTitle"));
  // Set before the sections are filled, because the introduction, food items, steps and later
  // notesText all read from foodDic_.
  foodDic_ = DietScene::object(dishDict_, "itemContent");
  sections_.title = DietScene::text(dishDict_, "itemTitle");
  sections_.introduction = DietScene::text(foodDic_, "introduction");
  sections_.foodItems = DietScene::foodItems(foodDic_);
  sections_.steps = DietScene::steps(foodDic_);
  fnd::log("做法详情:" + fnd::compactJson(dishDict_));
  fnd::log("材料:" + fnd::compactJson(DietScene::array(foodDic_, "foodItems")));
  fnd::log(DietScene::stepsText(sections_.steps, false));

  // Without the outlet the sections are still filled, but heights_ stays null, so
  // heightForRowAtIndexPath returns no height.
  if (!dishTable) return;
  headerImage_ = DietListPage::setPictureHeader(*dishTable, kHeaderHeight, DietScene::text(dishDict_, "imageUrl"));
  dishTable->setSeparatorInset({});
  UITableViewTLCategory::registerCellsWithClasses(
      *dishTable, {UITableViewTLCategory::cellClass<DishCell>(), UITableViewTLCategory::cellClass<DishCenterCell>(),
                   UITableViewTLCategory::cellClass<DishDetailCell>()});
  dishTable->setTableFooterView(std::make_shared<ui::View>());
  // Created last, after the three cell classes are registered under the identifiers identifierFor
  // returns.
  heights_ = std::make_unique<ui::TableViewHeightCache>(dishTable);
}

// Any section other than the introduction and ingredients maps to the steps cell.
const char* DishPracticesVC::identifierFor(int section) {
  switch (section) {
    case kIntroduction: return "DishCell";
    case kIngredients: return "DishCenterCell";
    default: return "DishDetailCell";
  }
}

void DishPracticesVC::configure(ui::TableViewCell& cell, const ui::IndexPath& ip, bool numbered, bool loadImages) {
  if (auto* c = dynamic_cast<DishCell*>(&cell)) {
    c->dishTitle->setText(sections_.title);
    c->dishContent->setText(sections_.introduction);
  } else if (auto* c = dynamic_cast<DishCenterCell*>(&cell)) {
    // A row outside foodItems shows an empty name and, when loading, a cleared picture.
    const DietScene::FoodItem* food = ip.row >= 0 && std::size_t(ip.row) < sections_.foodItems.size()
                                          ? &sections_.foodItems[std::size_t(ip.row)]
                                          : nullptr;
    c->dishTitle->setText(food ? food->foodName : std::string());
    // Only shown cells load pictures; measuring passes false so template cells start no downloads.
    if (loadImages) {
      std::string picture = food ? food->imageUrl : std::string();
      if (picture.empty()) {
        // A reused cell may still have a load pending for its previous row; cancelling before
        // clearing keeps that picture from landing on a row with none.
        net::cancelImageLoad(c->dishImage.get());
        c->dishImage->setImage(nullptr);
      } else {
        net::setImageWithURL(c->dishImage, picture);
      }
    }
  } else if (auto* c = dynamic_cast<DishDetailCell*>(&cell)) {
    // Shown cells get unnumbered steps, while the height template gets numbered ones, so the row
    // height comes from the numbered text.
    c->detailContent->setText(DietScene::stepsText(sections_.steps, numbered));
  }
}

int DishPracticesVC::numberOfSectionsInTableView(ui::TableView*) { return 3; }

int DishPracticesVC::numberOfRowsInSection(ui::TableView*, int section) {
  // One row per food item in the ingredients section, possibly zero; the introduction and steps
  // sections always have one row.
  return section == kIngredients ? int(sections_.foodItems.size()) : 1;
}

std::shared_ptr<ui::TableViewCell> DishPracticesVC::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                          const ui::IndexPath& ip) {
  auto cell = tableView->dequeueReusableCell(identifierFor(ip.section), ip);
  configure(*cell, ip, false, true);
  return cell;
}

std::string DishPracticesVC::titleForHeaderInSection(ui::TableView*, int section) {
  switch (section) {
    case kIngredients: return "准备";
    case kSteps: return "制作方法";
    // The introduction section has no header title.
    default: return {};
  }
}

std::optional<double> DishPracticesVC::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  if (!heights_) return std::nullopt;
  // The template cell is filled with numbered steps and no picture loads before it is measured.
  return heights_->heightForCell(identifierFor(ip.section), ip,
                                 [&](ui::TableViewCell& cell) { configure(cell, ip, true, false); });
}

std::optional<double> DishPracticesVC::heightForHeaderInSection(ui::TableView*, int section) {
  // The introduction section gets kNoHeight; the other two get room for their titles.
  return section == kIntroduction ? kNoHeight : kSectionTitleHeight;
}

std::string DishPracticesVC::notesText() const { return DietScene::notesText(foodDic_); }

double DishPracticesVC::notesHeight() const {
  std::string text = notesText();
  // No notes gives a zero-height footer, and no label is built.
  if (text.empty()) return 0;
  // Measured at notesWidth with a height bound of 1e9, so the text wraps freely.
  return notesLabel(text, notesWidth())->sizeThatFits({notesWidth(), 1e9}).height;
}

std::optional<double> DishPracticesVC::heightForFooterInSection(ui::TableView*, int section) {
  // Only the ingredients section has the notes footer.
  return section == kIngredients ? notesHeight() : kNoHeight;
}

std::shared_ptr<ui::View> DishPracticesVC::viewForFooterInSection(ui::TableView*, int section) {
  if (section != kIngredients) return nullptr;
  double w = ui::Application::screenBounds().width();
  std::string text = notesText();
  double h = notesHeight();
  fnd::log(text);
  // The footer spans the screen width at the measured height, with a 1-point line along its top
  // from x 10.
  auto notes = std::make_shared<ui::View>(ui::Rect{0, 0, w, h});
  notes->setBackgroundColor(ui::Color::white());
  auto line = std::make_shared<ui::View>(ui::Rect{10, 0, w - 10, 1});
  line->setBackgroundColor(kNotesLine);
  notes->addSubview(line);
  auto label = notesLabel(text, notesWidth());
  // The label keeps the measured height, starting 4 points below the line.
  label->setFrame({10, 4, notesWidth(), h});
  notes->addSubview(label);
  return notes;
}

void DishPracticesVC::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  tableView->deselectRowAtIndexPath(ip, false);
  // Only an ingredient row within foodItems opens a page; anything else is just deselected.
  if (ip.section != kIngredients || ip.row < 0 || std::size_t(ip.row) >= sections_.foodItems.size()) return;
  auto page = std::make_shared<IngredientsVC>();
  // The ingredient page gets the JSON object that the food item was read from.
  page->setIngredDict(*sections_.foodItems[std::size_t(ip.row)].source);
  // Without a navigation controller the page is made but never shown.
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}
