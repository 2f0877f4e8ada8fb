/*
 * Drives the shared list page. buildView lays out the table and makes the page its data source and
 * delegate, and viewDidLoad adds the title and the picture header. The table callbacks read the
 * scene document's lists through listArray, which parses them once and keeps them until setCondic
 * replaces the document. Section maps to list and row to item; an index outside the parsed lists
 * yields no item, zero rows or an empty title. Subclasses supply the cell registration and what a
 * selected item opens.
 */
#include "Discovery/Diet/DietListPage.h"

#include "Discovery/Diet/DietListCell.h"
#include "foundation/Log.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

DietListPage::~DietListPage() = default;

std::pair<std::shared_ptr<ui::View>, std::shared_ptr<ui::TableView>> DietListPage::tablePage(std::string outlet) {
  auto root = std::make_shared<ui::View>(ui::Application::screenBounds());
  root->setBackgroundColor(ui::Color::white());
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  auto table = ui::Nib::outlet(std::make_shared<ui::TableView>(root->bounds(), ui::TableViewStyle::Plain), std::move(outlet));
  table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(table);
  return {root, table};
}

std::shared_ptr<ui::ImageView> DietListPage::setPictureHeader(ui::TableView& table, double height,
                                                              const std::string& url) {
  // The header takes the screen's width when it is created, not the table's; with an empty url the
  // image view is left without a picture.
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, ui::Application::screenBounds().width(), height});
  auto image = std::make_shared<ui::ImageView>(header->bounds());
  image->setContentMode(ui::ContentMode::ScaleAspectFill);
  image->setClipsToBounds(true);
  header->addSubview(image);
  if (!url.empty()) net::setImageWithURL(image, url);
  table.setTableHeaderView(header);
  return image;
}

std::vector<ui::NibObject> DietListPage::buildView(ui::Responder* owner) {
  auto [root, table] = tablePage("conTable");
  // Only a DietListPage owner gets the outlet and becomes data source and delegate; any other
  // owner gets the bare layout with neither set.
  if (auto* page = dynamic_cast<DietListPage*>(owner)) {
    page->conTable = table;
    table->setDataSource(page);
    table->setDelegate(page);
  }
  return {root};
}

void DietListPage::setCondic(fnd::Json doc) {
  condic_ = std::move(doc);
  lists_.reset();  // its items pointed into the old document
}

const std::vector<DietScene::List>& DietListPage::listArray() {
  // Parsing runs on the first read after each setCondic; the cached Items point into condic_, so
  // condic_ may change only through setCondic, which drops them.
  if (!lists_) lists_ = DietScene::lists(condic_);
  return *lists_;
}

// Returns null for a negative or out-of-range section or row, e.g. row 3 of a list with 3 items,
// so callers skip filling or opening.
const DietScene::Item* DietListPage::itemAt(const ui::IndexPath& ip) {
  const auto& lists = listArray();
  if (ip.section < 0 || std::size_t(ip.section) >= lists.size()) return nullptr;
  const auto& items = lists[std::size_t(ip.section)].items;
  if (ip.row < 0 || std::size_t(ip.row) >= items.size()) return nullptr;
  return &items[std::size_t(ip.row)];
}

void DietListPage::viewDidLoad() {
  setTitle(DietScene::text(condic_, "sceneTitle"));
  auto table = conTable.lock();
  if (!table) return;
  // Title and header are read from the document once, at load; a later setCondic changes the rows
  // but not these.
  headerImage_ = setPictureHeader(*table, kHeaderHeight, DietScene::text(condic_, "sceneImageUrl"));
  table->setSeparatorInset({});
  table->setTableFooterView(std::make_shared<ui::View>());
  // registerCell must register kCellIdentifier, since cellForRowAtIndexPath dequeues by that name.
  registerCell(*table);
}

int DietListPage::numberOfSectionsInTableView(ui::TableView*) { return int(listArray().size()); }

int DietListPage::numberOfRowsInSection(ui::TableView*, int section) {
  const auto& lists = listArray();
  return section >= 0 && std::size_t(section) < lists.size() ? int(lists[std::size_t(section)].items.size()) : 0;
}

std::string DietListPage::titleForHeaderInSection(ui::TableView*, int section) {
  const auto& lists = listArray();
  if (section < 0 || std::size_t(section) >= lists.size()) return {};
  // A list whose title is missing or not a text gets an empty header title, still
  // kSectionHeaderHeight tall.
  return lists[std::size_t(section)].listTitle.value_or("");
}

std::optional<double> DietListPage::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return kRowHeight; }

std::optional<double> DietListPage::heightForHeaderInSection(ui::TableView*, int) { return kSectionHeaderHeight; }

std::shared_ptr<ui::TableViewCell> DietListPage::cellForRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  auto cell = tableView->dequeueReusableCell(kCellIdentifier, ip);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto row = std::dynamic_pointer_cast<DietListCell>(cell);
  const DietScene::Item* item = itemAt(ip);
  // A cell that is not a DietListCell, or an index with no item, is returned as dequeued and left
  // unfilled.
  if (!row || !item) return cell;
  // A reused cell may still be loading or showing an earlier row's picture, so an item without a
  // URL cancels that load and clears the image.
  if (item->imageUrl.empty()) {
    net::cancelImageLoad(row->deitImage.get());
    row->deitImage->setImage(nullptr);
  } else {
    net::setImageWithURL(row->deitImage, item->imageUrl);
  }
  row->deitTitle->setText(item->itemTitle);
  row->deitContent->setText(item->tagsLine);
  return cell;
}

void DietListPage::didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& ip) {
  const DietScene::Item* item = itemAt(ip);
  if (!item) return;
  // itemAt has already checked ip, so indexing listArray by its section is in range.
  openItem(*tableView, ip, listArray()[std::size_t(ip.section)], *item);
}
