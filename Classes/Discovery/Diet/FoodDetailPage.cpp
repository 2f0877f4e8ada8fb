/*
 * Holds the table logic shared by the ingredient and food pages. buildView makes a full-screen
 * root with a plain table and hands it to the subclass through setTable. viewDidLoad registers the
 * three cell classes, creates the height cache and then builds foodArray_ from the subclass's
 * picture() and food(). Each row's kind picks its cell identifier, and configure fills shown and
 * template cells from the row, with measured and loadImages telling the two apart.
 */
#include "Discovery/Diet/FoodDetailPage.h"

#include <algorithm>

#include "Core/UITableViewTLCategory.h"
#include "Discovery/Diet/FoodImageCell.h"
#include "Discovery/Diet/NatureCell.h"
#include "Discovery/Diet/SuitableCell.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewHeightCache.h"

namespace {
constexpr ui::Color kMeasuredTag = ui::Color::red();  // a food's tag once its length is measured

// "tagName tagTitle" with its last `tail` characters set apart.
ui::AttributedString tagTitle(const DietScene::FoodTag& tag, std::size_t tail, const ui::TextAttributes& tailAttrs) {
  // Example: tagName "A" and tagTitle "good" give "A good", n = 6; a tail of 4 styles the range
  // {2, 4}, the title alone.
  ui::AttributedString s(tag.tagName + " " + tag.tagTitle);
  std::size_t n = s.length();
  // The tail is clamped so a longer tail styles the whole string instead of a range starting
  // before it.
  tail = std::min(tail, n);
  s.addAttributes({n - tail, tail}, tailAttrs);
  return s;
}
}  // namespace

FoodDetailPage::FoodDetailPage() = default;
FoodDetailPage::~FoodDetailPage() = default;

std::vector<ui::NibObject> FoodDetailPage::buildView(ui::Responder* owner, const char* outletName) {
  auto* page = dynamic_cast<FoodDetailPage*>(owner);
  auto root = std::make_shared<ui::View>(ui::Application::screenBounds());
  root->setBackgroundColor(ui::Color::white());
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  // The table is built and made an outlet whether or not the owner is a FoodDetailPage; only the
  // wiring needs one.
  auto table = ui::Nib::outlet(std::make_shared<ui::TableView>(root->bounds(), ui::TableViewStyle::Plain), outletName);
  table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(table);
  if (page) {
    page->setTable(table);
    table->setDataSource(page);
    table->setDelegate(page);
  }
  return {root};
}

void FoodDetailPage::viewDidLoad() {
  setTitle(kTitle);
  foodArray_.clear();
  imageArray_ = {"", "foodchoose", "fooddesc", "foodnutrient", "foodflavor", "foodavoid"};
  // table() may return null; then no cells are registered and no cache is made, so
  // heightForRowAtIndexPath returns no height.
  if (auto t = table()) {
    t->setSeparatorInset({});
    UITableViewTLCategory::registerCellsWithClasses(
        *t, {UITableViewTLCategory::cellClass<FoodImageCell>(), UITableViewTLCategory::cellClass<SuitableCell>(),
             UITableViewTLCategory::cellClass<NatureCell>()});
    t->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    heights_ = std::make_unique<ui::TableViewHeightCache>(t);
  }
  // Runs even without a table, so numberOfRowsInSection still counts the rows.
  reconstructionRrray();
}

void FoodDetailPage::reconstructionRrray() {
  const fnd::Json& source = food();
  foodTag_ = DietScene::foodTags(source);
  foodArray_.clear();
  // Row 0 is always the picture, even with an empty address, followed by the tags and then the
  // properties, in source order.
  foodArray_.push_back({Row::Kind::Picture, picture(), {}, {}});
  for (const auto& tag : foodTag_) foodArray_.push_back({Row::Kind::Tag, {}, tag, {}});
  for (auto& p : DietScene::properties(source)) foodArray_.push_back({Row::Kind::Property, {}, {}, std::move(p)});
}

const char* FoodDetailPage::identifierFor(const Row& row) {
  switch (row.kind) {
    case Row::Kind::Picture: return "FoodImageCell";
    case Row::Kind::Tag: return "SuitableCell";
    default: return "NatureCell";
  }
}

void FoodDetailPage::configure(ui::TableViewCell& cell, const Row& row, bool measured, bool loadImages) {
  if (auto* c = dynamic_cast<FoodImageCell*>(&cell)) {
    // Template measurement leaves the picture cell untouched; its height is fixed by sizeThatFits.
    if (!loadImages) return;
    // Both image views show the same picture, and an empty address clears both.
    for (const auto& view : {c->foodeBigImage, c->smallImage}) {
      if (row.picture.empty()) {
        net::cancelImageLoad(view.get());
        view->setImage(nullptr);
      } else {
        net::setImageWithURL(view, row.picture);
      }
    }
  } else if (auto* c = dynamic_cast<SuitableCell*>(&cell)) {
    // The template styles the last 3 characters at 13 points; for "A good" that is "ood". Row
    // heights are measured on this styling.
    if (measured)
      c->suitableTitle->setAttributedText(
          tagTitle(row.tag, 3, {.font = ui::Font::system(13), .color = kMeasuredTag}));
    else
      c->suitableTitle->setAttributedText(tagTitle(row.tag, ui::AttributedString::utf16Length(row.tag.tagTitle),
                                                   {.font = ui::Font::system(18), .color = ui::Color::black()}));
    c->suitableContent->setText(row.tag.desc);
  } else if (auto* c = dynamic_cast<NatureCell*>(&cell)) {
    c->contentLabel->setText(row.property.text);
    c->titleImage->setImage(ui::Image::named(row.property.icon));
  }
}

// Every section reports all rows; the table has one section.
int FoodDetailPage::numberOfRowsInSection(ui::TableView*, int) { return int(foodArray_.size()); }

std::shared_ptr<ui::TableViewCell> FoodDetailPage::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                         const ui::IndexPath& ip) {
  // An index outside foodArray_ yields no cell.
  if (ip.row < 0 || std::size_t(ip.row) >= foodArray_.size()) return nullptr;
  const Row& row = foodArray_[std::size_t(ip.row)];
  auto cell = tableView->dequeueReusableCell(identifierFor(row), ip);
  configure(*cell, row, false, true);
  return cell;
}

std::optional<double> FoodDetailPage::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) {
  // No height is given without a cache or for an index outside foodArray_.
  if (!heights_ || ip.row < 0 || std::size_t(ip.row) >= foodArray_.size()) return std::nullopt;
  const Row& row = foodArray_[std::size_t(ip.row)];
  return heights_->heightForCell(identifierFor(row), ip,
                                 [&](ui::TableViewCell& cell) { configure(cell, row, true, false); });
}

void FoodDetailPage::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  // Selecting a row only deselects it.
  tableView->deselectRowAtIndexPath(ip, false);
}
