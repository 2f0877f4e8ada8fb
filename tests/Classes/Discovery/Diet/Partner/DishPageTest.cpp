/*
 * Tests the dish page, which takes one dish item and shows it as a three-section table: an
 * introduction row, one row per ingredient with a notes footer, and a single row holding all the
 * steps. open hands the item to a fresh page and shows it through the test host. cell scrolls the
 * requested row to the top and lays the table out before asking for its cell, so rows far down the
 * table can be read too. The cases cover the normal layout, row heights measured on the height
 * cache's template cells, notes, an empty dish, taps, and items whose values have the wrong type.
 */
#include "PartnerTestHost.h"
#include "ViewLookup.h"

#include "Discovery/Diet/DishCell.h"
#include "Discovery/Diet/DishCenterCell.h"
#include "Discovery/Diet/DishDetailCell.h"
#include "Discovery/Diet/DishPracticesVC.h"
#include "Discovery/Diet/IngredientsVC.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewHeightCache.h"

namespace {

using json = nlohmann::json;

class DishPageTest : public PartnerTest {
 protected:
  // The item is set before the page is shown, so the page has it from its first display.
  std::shared_ptr<DishPracticesVC> open(json item) {
    auto page = std::make_shared<DishPracticesVC>();
    page->setDishDict(std::move(item));
    return show(page);
  }
  // The lookup result is dereferenced unchecked, so the page must own a table view named
  // "dishTable".
  static ui::TableView& tableOf(DishPracticesVC& page) { return *viewNamed<ui::TableView>(page, "dishTable"); }
  template <class C>
  std::shared_ptr<C> cell(DishPracticesVC& page, const ui::IndexPath& ip) {
    auto& table = tableOf(page);
    table.scrollToRowAtIndexPath(ip, ui::TableViewScrollPosition::Top, false);
    table.layoutIfNeeded();
    return std::dynamic_pointer_cast<C>(table.cellForRowAtIndexPath(ip));
  }
  // The third food is the one row {1, 2} must show and the one a tap on that row must open.
  json threeFoods() const { return json::array({foodItem("山药"), foodItem("小米"), foodItem("红枣")}); }
  // Each note is a title and a content; the notes footer is expected to show them as
  // "title:content\n" in this order.
  static std::vector<json> twoNotes() {
    return {{{"title", "山药"}, {"content", "去皮时戴手套"}}, {{"title", "红枣"}, {"content", "去核"}}};
  }
};

TEST_F(DishPageTest, ShowsIntroductionIngredientsAndSteps) {
  auto page = open(dishItem("山药小米粥", threeFoods(), {"淘米", "切山药", "同煮"}, twoNotes()));
  auto& table = tableOf(*page);
  EXPECT_EQ(page->title(), "山药小米粥");
  EXPECT_EQ(table.tableHeaderView()->frame(), (ui::Rect{0, 0, 375, 150}));
  EXPECT_TRUE(runUntil([&] { return page->headerImage()->image() != nullptr; }, 10));

  ASSERT_EQ(table.numberOfSections(), 3);
  struct Section {
    int rows;
    const char* title;
    double headerHeight;
  } sections[] = {{1, "", 0.1}, {3, "准备", 40}, {1, "制作方法", 40}};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(table.numberOfRowsInSection(s), sections[s].rows) << s;
    EXPECT_EQ(page->titleForHeaderInSection(&table, s), sections[s].title) << s;
    EXPECT_DOUBLE_EQ(table.rectForHeaderInSection(s).height(), sections[s].headerHeight) << s;
  }

  auto intro = cell<DishCell>(*page, {0, 0});
  ASSERT_TRUE(intro);
  EXPECT_EQ(intro->dishTitle->text(), "山药小米粥");
  EXPECT_EQ(intro->dishContent->text(), "山药小米粥的介绍");
  auto third = cell<DishCenterCell>(*page, {1, 2});
  ASSERT_TRUE(third);
  EXPECT_EQ(third->dishTitle->text(), "红枣");
  // The cell is fetched again on every poll instead of reusing the pointer above, so a cell
  // replaced after settling is still the one checked.
  settle();
  EXPECT_TRUE(runUntil([&] { return cell<DishCenterCell>(*page, {1, 2})->dishImage->image() != nullptr; }, 10));

  // The steps show on lines of their own, without numbers.
  auto steps = cell<DishDetailCell>(*page, {2, 0});
  ASSERT_TRUE(steps);
  // Three steps give three lines, each ending in "\n", including the last.
  EXPECT_EQ(steps->detailContent->text(), "淘米\n切山药\n同煮\n");
}

// The shown steps cell is unnumbered, but the template used for measuring gets "1、", "2、"…
// prefixes, and the row's height is whatever that template needs at the table's 375-point width.
TEST_F(DishPageTest, RowsAreMeasuredOnTemplatesTheStepsOnesNumbered) {
  // Thirty letters followed by four copies of a phrase make one step long enough to wrap at 375
  // points.
  std::string longStep(30, 'x');
  for (int i = 0; i < 4; ++i) longStep += " 把山药去皮切成小块再放入锅中";
  auto page = open(dishItem("粥", threeFoods(), {"淘米", longStep, "同煮"}, {}));
  auto& table = tableOf(*page);
  table.layoutIfNeeded();
  auto* tmpl = dynamic_cast<DishDetailCell*>(page->heightCache().templateCell("DishDetailCell"));
  ASSERT_TRUE(tmpl);
  EXPECT_EQ(tmpl->detailContent->text(), "1、淘米\n2、" + longStep + "\n3、同煮\n");
  EXPECT_TRUE(page->heightCache().hasHeight({2, 0}));
  EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({2, 0}).height(), tmpl->sizeThatFits({375, 0}).height);
  // A step that wraps makes the row taller than three single lines.
  double threeLines = page->heightCache().measure("DishDetailCell", [](ui::TableViewCell& c) {
    static_cast<DishDetailCell&>(c).detailContent->setText("1、a\n2、b\n3、c\n");
  });
  EXPECT_GT(table.rectForRowAtIndexPath({2, 0}).height(), threeLines + 10);
  // The introduction's row fits its texts.
  EXPECT_GT(table.rectForRowAtIndexPath({0, 0}).height(), 30);
  // Ingredient rows are not measured; they use the fixed DishCenterCell::kHeight.
  EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({1, 1}).height(), DishCenterCell::kHeight);
}

// The notes are a footer below the ingredient section only; its height equals notesHeight and it
// contains a label holding notesText.
TEST_F(DishPageTest, NotesFollowTheIngredients) {
  auto page = open(dishItem("粥", threeFoods(), {"煮"}, twoNotes()));
  auto& table = tableOf(*page);
  EXPECT_EQ(page->notesText(), "山药:去皮时戴手套\n红枣:去核\n");
  EXPECT_GT(page->notesHeight(), 0);
  EXPECT_DOUBLE_EQ(table.rectForFooterInSection(1).height(), page->notesHeight());
  auto notes = page->viewForFooterInSection(&table, 1);
  ASSERT_TRUE(notes);
  ui::Label* label = nullptr;
  for (auto& v : notes->subviews())
    if (auto* l = dynamic_cast<ui::Label*>(v.get())) label = l;
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), page->notesText());
  // The label is inset 10 points on each side, so its width is 375 − 2 × 10 = 355, and sits 4
  // points below the footer's top.
  EXPECT_EQ(label->frame(), (ui::Rect{10, 4, 355, page->notesHeight()}));
  EXPECT_FALSE(page->viewForFooterInSection(&table, 0));
  EXPECT_FALSE(page->viewForFooterInSection(&table, 2));
}

// With no foods, steps or notes, the introduction and steps sections keep one row each, the
// ingredient section drops to zero rows, and its header stays 40 points tall.
TEST_F(DishPageTest, AnEmptyDishKeepsItsThreeSections) {
  auto page = open(dishItem("清汤", {}, {}, {}));
  auto& table = tableOf(*page);
  ASSERT_EQ(table.numberOfSections(), 3);
  EXPECT_EQ(table.numberOfRowsInSection(0), 1);
  EXPECT_EQ(table.numberOfRowsInSection(1), 0);
  EXPECT_EQ(table.numberOfRowsInSection(2), 1);
  EXPECT_EQ(page->notesText(), "");
  EXPECT_DOUBLE_EQ(page->notesHeight(), 0);
  EXPECT_DOUBLE_EQ(table.rectForHeaderInSection(1).height(), 40) << "准备 still shows";
  EXPECT_EQ(cell<DishDetailCell>(*page, {2, 0})->detailContent->text(), "");
}

// Taps on the introduction and steps rows leave this page on top; both kinds of tap must leave no
// row selected.
TEST_F(DishPageTest, AnIngredientRowOpensItsPageOthersOnlyDeselect) {
  json foods = threeFoods();
  auto page = open(dishItem("粥", foods, {"煮"}, {}));
  for (ui::IndexPath ip : {ui::IndexPath{0, 0}, ui::IndexPath{2, 0}}) {
    tapRow(tableOf(*page), ip);
    EXPECT_EQ(top(), page) << ip.description();
    EXPECT_FALSE(tableOf(*page).indexPathForSelectedRow()) << ip.description();
  }
  tapRow(tableOf(*page), {1, 2});
  auto ingredient = std::dynamic_pointer_cast<IngredientsVC>(top());
  ASSERT_TRUE(ingredient);
  // The pushed page gets the tapped food's own item, compared here with foods[2].
  EXPECT_EQ(ingredient->ingredDict(), foods[2]);
  EXPECT_FALSE(tableOf(*page).indexPathForSelectedRow());
}

// Every value of the wrong type reads as empty: a non-array list gives no rows, while elements of
// the wrong type inside an array still count.
TEST_F(DishPageTest, HostileDishesReadAsEmpty) {
  struct Case {
    const char* what;
    json item;
    int ingredients;
    std::string steps, notes;
  } cases[] = {
      {"null item", nullptr, 0, "", ""},
      {"content a number", {{"itemTitle", 3}, {"itemContent", 5}}, 0, "", ""},
      {"arrays of the wrong type",
       {{"itemContent", {{"introduction", {1}}, {"foodItems", "x"}, {"steps", {{"a", 1}}}, {"foodDescs", 7}}}},
       0, "", ""},
      {"odd elements",
       {{"itemContent",
         {{"foodItems", {nullptr, 4, {{"foodName", 5}}}},
          {"steps", {"洗", nullptr, 3, "煮"}},
          {"foodDescs", {nullptr, {{"title", "盐"}}, {{"content", 2}}}}}}},
       3, "洗\n\n\n煮\n", ":\n盐:\n:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = open(c.item);
    auto& table = tableOf(*page);
    ASSERT_EQ(table.numberOfRowsInSection(1), c.ingredients);
    EXPECT_EQ(page->notesText(), c.notes);
    EXPECT_EQ(cell<DishDetailCell>(*page, {2, 0})->detailContent->text(), c.steps);
    // In "odd elements", three foodItems of any type give three rows; the third, whose foodName is
    // a number, shows an empty title but still opens an ingredient page.
    if (c.ingredients > 0) {
      EXPECT_EQ(cell<DishCenterCell>(*page, {1, 2})->dishTitle->text(), "");
      tapRow(table, {1, 0});
      EXPECT_TRUE(std::dynamic_pointer_cast<IngredientsVC>(top()));
    }
    // After drawing, the stack is popped back to its root so the next case starts from the same
    // screen.
    EXPECT_TRUE(headless->renderScreen());
    nav->popToRootViewController(false);
    settle();
  }
}

}  // namespace
