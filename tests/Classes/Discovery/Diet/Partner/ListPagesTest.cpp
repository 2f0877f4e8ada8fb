/*
 * Tests the two diet list pages, MealListVC and FruitController, through their shared DietListPage
 * base, which shows a scene document as one titled section per list and one row per item.
 * kListPages pairs each page with a factory and an opened probe; the probe reports which item the
 * page pushed by a tap is showing. open hands the document to setCondic before showing the page.
 * row reaches the table through the page's weak conTable, scrolls to the row and lays out before
 * fetching its DietListCell. The cases cover normal layout, taps, scenes without lists, documents
 * of the wrong shape, and a ten-thousand-row list.
 */
#include "PartnerTestHost.h"

#include <functional>

#include "Discovery/Diet/DietListCell.h"
#include "Discovery/Diet/DishPracticesVC.h"
#include "Discovery/Diet/FruitController.h"
#include "Discovery/Diet/FruitDetailController.h"
#include "Discovery/Diet/MealListVC.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

using json = nlohmann::json;

// The two list pages differ only in what a row opens.
struct ListPageKind {
  // Name of the page type, used in SCOPED_TRACE.
  const char* name;
  // Builds a fresh, unshown list page of this kind.
  std::function<std::shared_ptr<DietListPage>()> make;
  // The item the page on top shows, or null when the top is not that kind's detail page.
  std::function<const json*(ui::ViewController*)> opened;
};

// A meal list opens a DishPracticesVC and a fruit list opens a FruitDetailController; the probe
// returns the address of that page's stored item, or null when the cast fails.
const ListPageKind kListPages[] = {
    {"MealListVC", [] { return std::make_shared<MealListVC>(); },
     [](ui::ViewController* vc) -> const json* {
       auto* d = dynamic_cast<DishPracticesVC*>(vc);
       return d ? &d->dishDict() : nullptr;
     }},
    {"FruitController", [] { return std::make_shared<FruitController>(); },
     [](ui::ViewController* vc) -> const json* {
       auto* d = dynamic_cast<FruitDetailController*>(vc);
       return d ? &d->detailDict() : nullptr;
     }},
};

class ListPagesTest : public PartnerTest {
 protected:
  std::shared_ptr<DietListPage> open(const ListPageKind& kind, json doc) {
    auto page = kind.make();
    // The document is moved into the page, so tests that compare against it afterwards keep their
    // own copy, as doc is in ARowOpensItsItemsPage.
    page->setCondic(std::move(doc));
    return show(page);
  }
  std::shared_ptr<DietListCell> row(DietListPage& page, const ui::IndexPath& ip) {
    // conTable is weak, and the locked pointer is dereferenced unchecked, so the table must still
    // be alive.
    auto table = page.conTable.lock();
    table->scrollToRowAtIndexPath(ip, ui::TableViewScrollPosition::Top, false);
    table->layoutIfNeeded();
    return std::dynamic_pointer_cast<DietListCell>(table->cellForRowAtIndexPath(ip));
  }
  json item(const std::string& title, std::vector<json> tags) const {
    // Each item loads the host's picture and has an empty "itemContent", so the detail page it
    // opens has nothing else to show.
    return {{"imageUrl", picture()}, {"itemTitle", title}, {"itemTags", std::move(tags)}, {"itemContent", json::object()}};
  }
  // Three lists: a titled one, one without "listTitle" and one with null there.
  json threeLists() const {
    // Section 0 has a title and two items, section 1 has one item, and section 2 has a null title
    // and three items.
    return scene(json::array(
        {{{"listTitle", "春季"}, {"items", {item("山药粥", {tag("低脂"), tag("高纤"), tag("补钙")}), item("白粥", {})}}},
         {{"items", {item("莲藕汤", {tag("清热")})}}},
         {{"listTitle", nullptr},
          {"items", {item("银耳羹", {}), item("红豆汤", {tag("补血")}), item("绿豆汤", {})}}}}));
  }
};

TEST_F(ListPagesTest, ShowsTheDocumentAsSectionsOfRows) {
  for (const auto& kind : kListPages) {
    SCOPED_TRACE(kind.name);
    auto page = open(kind, threeLists());
    auto table = page->conTable.lock();
    ASSERT_TRUE(table);
    EXPECT_EQ(page->title(), "应季食单");
    ASSERT_TRUE(table->tableHeaderView());
    EXPECT_EQ(table->tableHeaderView()->frame(), (ui::Rect{0, 0, 375, 150}));
    // The header picture comes from the scene document itself, not from any item.
    EXPECT_TRUE(runUntil([&] { return page->headerImage()->image() != nullptr; }, 10)) << "the scene's picture, loaded from its own address";

    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_EQ(table->numberOfRowsInSection(2), 3);
    // A list without a title, missing or null, has none: no "null".
    const char* titles[] = {"春季", "", ""};
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(page->titleForHeaderInSection(table.get(), s), titles[s]) << s;
      EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(s).height(), 40) << s;
    }
    // A missing or null list title must never appear on screen as the text "null".
    EXPECT_EQ(headless->findText("null"), nullptr);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({2, 1}).height(), 80);

    struct Row {
      ui::IndexPath ip;
      const char* title;
      const char* tags;
    } rows[] = {{{0, 0}, "山药粥", "低脂,高纤,补钙"}, {{0, 1}, "白粥", ""}, {{1, 0}, "莲藕汤", "清热"}, {{2, 1}, "红豆汤", "补血"}};
    for (const auto& r : rows) {
      auto cell = row(*page, r.ip);
      ASSERT_TRUE(cell) << r.ip.description();
      EXPECT_EQ(cell->deitTitle->text(), r.title);
      EXPECT_EQ(cell->deitContent->text(), r.tags);
      EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    }
    settle();
    EXPECT_TRUE(runUntil([&] { return row(*page, {0, 0})->deitImage->image() != nullptr; }, 10));
    // Items share one picture address, so the server must have served it at least once.
    EXPECT_GE(server.count("GET", "/img/picture.png"), 1u);
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(ListPagesTest, ARowOpensItsItemsPage) {
  for (const auto& kind : kListPages) {
    SCOPED_TRACE(kind.name);
    json doc = threeLists();
    auto page = open(kind, doc);
    // Row {2, 1} is the second item of the third list; the page it opens must hold an item equal
    // to that one.
    tapRow(*page->conTable.lock(), {2, 1});
    const json* shown = kind.opened(top().get());
    ASSERT_TRUE(shown) << "the item's page is on top";
    EXPECT_EQ(*shown, doc["lists"][2]["items"][1]);
    // The stack now holds three controllers: the root, the list page and the detail page.
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(ListPagesTest, WithoutListsOnlyThePictureShows) {
  for (const auto& kind : kListPages) {
    SCOPED_TRACE(kind.name);
    // An empty "lists" array and a missing "lists" key both give a table with no sections, while
    // the header picture still loads.
    for (const json& doc : {scene(json::array()), json{{"sceneImageUrl", picture()}}}) {
      auto page = open(kind, doc);
      auto table = page->conTable.lock();
      EXPECT_EQ(table->numberOfSections(), 0);
      EXPECT_TRUE(runUntil([&] { return page->headerImage()->image() != nullptr; }, 10));
      nav->popToRootViewController(false);
      settle();
    }
  }
}

// Nothing the partner sends may bring a page down: every value of the wrong type reads as
// empty, and the page still draws.
TEST_F(ListPagesTest, HostileDocumentsReadAsEmpty) {
  // Expected shape per document. For example, "lists of odd things" gives four sections with no
  // rows each, and "items of odd things" gives one section of four rows.
  struct Case {
    const char* what;
    json doc;
    int sections;
    int rowsInFirst;
    std::string title, tags;
  } cases[] = {
      {"null document", nullptr, 0, 0, "", ""},
      {"array document", json::array({1, 2}), 0, 0, "", ""},
      {"lists a text", {{"sceneTitle", 5}, {"sceneImageUrl", {{"x", 1}}}, {"lists", "many"}}, 0, 0, "", ""},
      {"lists of odd things", {{"lists", {nullptr, 3, "x", json::array()}}}, 4, 0, "", ""},
      {"items an object", {{"lists", {{{"listTitle", 12}, {"items", {{"a", 1}}}}}}}, 1, 0, "", ""},
      {"items of odd things", {{"lists", {{{"items", {nullptr, 7, "x", json::array()}}}}}}, 1, 4, "", ""},
      {"mistyped fields",
       {{"lists",
         {{{"items",
            {{{"imageUrl", 404}, {"itemTitle", {{"t", 1}}}, {"itemTags", {tag("低脂"), 3, nullptr, {{"tagTitle", 9}}, tag("补钙")}}}}}}}}},
       1, 1, "", "低脂,,,,补钙"},
      {"tags an object", {{"lists", {{{"items", {{{"itemTitle", "粥"}, {"itemTags", {{"tagTitle", "x"}}}}}}}}}}, 1, 1, "粥", ""},
  };
  for (const auto& kind : kListPages)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
      auto page = open(kind, c.doc);
      auto table = page->conTable.lock();
      // In every case the scene title is missing or not a string, so the page title is empty.
      EXPECT_EQ(page->title(), "");
      ASSERT_EQ(table->numberOfSections(), c.sections);
      if (c.sections > 0) {
        EXPECT_EQ(page->titleForHeaderInSection(table.get(), 0), "");
        ASSERT_EQ(table->numberOfRowsInSection(0), c.rowsInFirst);
      }
      if (c.rowsInFirst > 0) {
        auto cell = row(*page, {0, 0});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->deitTitle->text(), c.title);
        EXPECT_EQ(cell->deitContent->text(), c.tags);
        tapRow(*table, {0, 0});
        // Even a row built from a null or a number must open its kind's detail page when tapped.
        EXPECT_TRUE(kind.opened(top().get())) << "a row of odd content still opens its page";
      }
      EXPECT_TRUE(headless->renderScreen());
      nav->popToRootViewController(false);
      settle();
    }
}

TEST_F(ListPagesTest, TenThousandItemsScrollToTheLast) {
  json items = json::array();
  // Every item has the same two tags, so the last row's tag text is known in advance.
  for (int i = 0; i < 10000; ++i) items.push_back({{"itemTitle", "菜" + std::to_string(i)}, {"itemTags", {tag("低脂"), tag("高纤")}}});
  for (const auto& kind : kListPages) {
    SCOPED_TRACE(kind.name);
    auto page = open(kind, scene({{{"listTitle", "很多"}, {"items", items}}}));
    ASSERT_EQ(page->conTable.lock()->numberOfRowsInSection(0), 10000);
    // The last row is reached by scrolling alone, which checks that the table serves a cell at
    // index 9999.
    auto last = row(*page, {0, 9999});
    ASSERT_TRUE(last);
    EXPECT_EQ(last->deitTitle->text(), "菜9999");
    EXPECT_EQ(last->deitContent->text(), "低脂,高纤");
    EXPECT_TRUE(headless->renderScreen());
    nav->popToRootViewController(false);
    settle();
  }
}

}  // namespace
