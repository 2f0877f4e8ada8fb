/*
 * Tests the two food detail pages, IngredientsVC and FruitDetailController, through their shared
 * FoodDetailPage base. Each case runs once per entry of kFoodPages, whose factory puts the food
 * where that page reads it: directly for the ingredient page, under "itemContent" of a wrapper for
 * the fruit page. rows turns every row of section 0 into a short string: "picture" for the image
 * row, "tag:title/content" for a tag row, and "text(icon)" for a property row. With these strings,
 * a whole table can be compared against one expected vector. properties builds the expected
 * property rows in their fixed order.
 */
#include "PartnerTestHost.h"

#include <functional>

#include "Discovery/Diet/FoodImageCell.h"
#include "Discovery/Diet/FruitDetailController.h"
#include "Discovery/Diet/IngredientsVC.h"
#include "Discovery/Diet/NatureCell.h"
#include "Discovery/Diet/SuitableCell.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewHeightCache.h"

namespace {

using json = nlohmann::json;

// The ingredient page reads a FoodItem itself, the food page a scene item's "itemContent":
// each case is tried on both, its food form placed where the page reads it.
struct FoodPageKind {
  // Name of the page type, used in SCOPED_TRACE so a failure shows which page it came from.
  const char* name;
  // Builds an unshown page from a food and the picture address to load.
  std::function<std::shared_ptr<FoodDetailPage>(const json& food, const std::string& picture)> make;
};

// Both pages must produce the same rows for the same food, so each test loops over both entries.
const FoodPageKind kFoodPages[] = {
    {"IngredientsVC",
     [](const json& food, const std::string& picture) {
       auto page = std::make_shared<IngredientsVC>();
       json item = food;
       // Only an object gets the picture added, so a food that is null or a number reaches the
       // page unchanged.
       if (item.is_object()) item["imageUrl"] = picture;
       page->setIngredDict(item);
       return std::shared_ptr<FoodDetailPage>(page);
     }},
    {"FruitDetailController",
     [](const json& food, const std::string& picture) {
       auto page = std::make_shared<FruitDetailController>();
       // For the fruit page, the picture sits on the wrapper and the food itself goes under
       // "itemContent"; the wrapper's title is fixed.
       page->setDetailDict({{"imageUrl", picture}, {"itemTitle", "苹果"}, {"itemContent", food}});
       return std::shared_ptr<FoodDetailPage>(page);
     }},
};

class FoodPagesTest : public PartnerTest {
 protected:
  // The picture address comes from the test host, so image-loading checks wait on the host's own
  // server.
  std::shared_ptr<FoodDetailPage> open(const FoodPageKind& kind, const json& food) {
    return show(kind.make(food, picture()));
  }
  // The cast result is dereferenced unchecked, so each page's view must have its table as its
  // first subview.
  static ui::TableView& tableOf(FoodDetailPage& page) {
    auto* table = dynamic_cast<ui::TableView*>(page.view()->subviews().front().get());
    return *table;
  }
  template <class C>
  std::shared_ptr<C> cell(FoodDetailPage& page, int row) {
    auto& table = tableOf(page);
    table.scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Top, false);
    table.layoutIfNeeded();
    return std::dynamic_pointer_cast<C>(table.cellForRowAtIndexPath({0, row}));
  }
  // "cell kind:text(icon)" for every row, read from the cells shown.
  std::vector<std::string> rows(FoodDetailPage& page) {
    std::vector<std::string> out;
    int n = tableOf(page).numberOfRowsInSection(0);
    for (int r = 0; r < n; ++r) {
      // The three casts are tried in order; a row whose cell matches none of them becomes "?". For
      // example, a tag with name "适宜 脾虚者" and content "健脾益胃" reads "tag:适宜 脾虚者/健脾益胃", and a
      // property row without an icon image reads "text(none)".
      if (auto c = cell<FoodImageCell>(page, r))
        out.push_back("picture");
      else if (auto c = cell<SuitableCell>(page, r))
        out.push_back("tag:" + c->suitableTitle->text() + "/" + c->suitableContent->text());
      else if (auto c = cell<NatureCell>(page, r))
        out.push_back(c->contentLabel->text() + "(" + (c->titleImage->image() ? c->titleImage->image()->name() : "none") + ")");
      else
        out.push_back("?");
    }
    return out;
  }
  // The order is choose, desc, nutrient, optionally flavor, then avoid. For example,
  // properties("梨", false) gives four rows, with no "(foodflavor)" row.
  static std::vector<std::string> properties(const std::string& name, bool xing = true) {
    std::vector<std::string> v = {name + "挑选(foodchoose)", name + "介绍(fooddesc)", name + "营养(foodnutrient)"};
    if (xing) v.push_back(name + "性味(foodflavor)");
    v.push_back(name + "禁忌(foodavoid)");
    return v;
  }
  // a is taken by value, so the caller's vector is left unchanged and the joined copy is returned.
  static std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

// Rows are the picture, then one row per tag in order, then the property rows, whose count depends
// on which fields are present.
TEST_F(FoodPagesTest, RowsArePictureTagsThenPropertiesWithTheirIcons) {
  struct Case {
    const char* what;
    json food;
    std::vector<std::string> rows;
  } cases[] = {
      {"two tags, every property",
       food("山药", {foodTag("适宜", "脾虚者", "健脾益胃"), foodTag("慎食", "便秘者", "收涩")}),
       concat({"picture", "tag:适宜 脾虚者/健脾益胃", "tag:慎食 便秘者/收涩"}, properties("山药"))},
      {"without xing", food("苹果", {foodTag("适宜", "大众", "")}, false),
       concat({"picture", "tag:适宜 大众/"}, properties("苹果", false))},
      {"without tags", food("牛肉", {}), concat({"picture"}, properties("牛肉"))},
  };
  for (const auto& kind : kFoodPages)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
      auto page = open(kind, c.food);
      EXPECT_EQ(page->title(), "食材详情");
      EXPECT_EQ(tableOf(*page).separatorStyle(), ui::TableViewCellSeparatorStyle::None);
      EXPECT_EQ(rows(*page), c.rows);
      // The page keeps one tag per element of the food's "foodTags".
      EXPECT_EQ(page->tags().size(), c.food["foodTags"].size());
      auto pictureRow = cell<FoodImageCell>(*page, 0);
      ASSERT_TRUE(pictureRow);
      // The picture cell is fetched again after settling, before waiting on both of its images.
      settle();
      pictureRow = cell<FoodImageCell>(*page, 0);
      EXPECT_TRUE(runUntil([&] { return pictureRow->foodeBigImage->image() != nullptr; }, 10));
      EXPECT_TRUE(runUntil([&] { return pictureRow->smallImage->image() != nullptr; }, 10));
      nav->popToRootViewController(false);
      settle();
    }
}

// The shown tag title and the template used to measure it are styled differently, and both
// stylings are checked here.
TEST_F(FoodPagesTest, TagTitlesAreStyledAndMeasuredOnTheirOwnStyling) {
  for (const auto& kind : kFoodPages) {
    SCOPED_TRACE(kind.name);
    auto page = open(kind, food("山药", {foodTag("适宜", "脾虚者", "健脾益胃")}));
    auto shown = cell<SuitableCell>(*page, 1);
    ASSERT_TRUE(shown);
    const auto& text = shown->suitableTitle->attributedText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "适宜 脾虚者");
    ASSERT_FALSE(text->runs().empty());
    auto tail = text->runs().back();
    // "适宜 脾虚者" has six characters, so the range {3, 3} covers the last three, the part after the
    // tag name and the space.
    EXPECT_EQ(tail.range, (ui::TextRange{3, 3}));
    EXPECT_EQ(tail.attributes.font, ui::Font::system(18));
    EXPECT_EQ(tail.attributes.color, ui::Color::black());

    // The template of a tag row: its last 3 characters at 13 points, red.
    auto* tmpl = dynamic_cast<SuitableCell*>(page->heightCache().templateCell("SuitableCell"));
    ASSERT_TRUE(tmpl);
    const auto& measured = tmpl->suitableTitle->attributedText();
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->runs().back().range, (ui::TextRange{3, 3}));
    EXPECT_EQ(measured->runs().back().attributes.font, ui::Font::system(13));
    EXPECT_EQ(measured->runs().back().attributes.color, ui::Color::red());
    // The tag at row 1 has a cached height, so it was measured on the template rather than on the
    // shown cell.
    EXPECT_TRUE(page->heightCache().hasHeight({0, 1}));
    nav->popToRootViewController(false);
    settle();
  }
}

// A property whose value is missing or null has no row; one of another type shows empty.
TEST_F(FoodPagesTest, MissingOrMistypedFieldsNeverFail) {
  // Both helpers take the food by value, so each case changes its own copy and base stays whole.
  auto without = [](json f, const char* key) {
    f.erase(key);
    return f;
  };
  auto with = [](json f, const char* key, json v) {
    f[key] = std::move(v);
    return f;
  };
  // The base food has no tags, so rows start with the picture and go straight to the properties.
  json base = food("梨", {});
  struct Case {
    const char* what;
    json food;
    std::vector<std::string> rows;
  } cases[] = {
      {"choose missing", without(base, "choose"),
       {"picture", "梨介绍(fooddesc)", "梨营养(foodnutrient)", "梨性味(foodflavor)", "梨禁忌(foodavoid)"}},
      {"xing null", with(base, "xing", nullptr), concat({"picture"}, properties("梨", false))},
      {"avoid null, desc missing", with(without(base, "desc"), "avoid", nullptr),
       {"picture", "梨挑选(foodchoose)", "梨营养(foodnutrient)", "梨性味(foodflavor)"}},
      {"nutrient a number", with(base, "nutrient", 5),
       {"picture", "梨挑选(foodchoose)", "梨介绍(fooddesc)", "(foodnutrient)", "梨性味(foodflavor)", "梨禁忌(foodavoid)"}},
      {"tags an object", with(base, "foodTags", {{"tagName", "x"}}), concat({"picture"}, properties("梨"))},
      {"tags of odd things", with(base, "foodTags", {nullptr, 3, {{"tagName", 1}, {"tagTitle", "者"}}}),
       concat({"picture", "tag: /", "tag: /", "tag: 者/"}, properties("梨"))},
      {"a number", 7, {"picture"}},
      {"null", nullptr, {"picture"}},
  };
  for (const auto& kind : kFoodPages)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
      auto page = open(kind, c.food);
      EXPECT_EQ(rows(*page), c.rows);
      EXPECT_TRUE(headless->renderScreen());
      nav->popToRootViewController(false);
      settle();
    }
}

TEST_F(FoodPagesTest, ARowTapOnlyDeselects) {
  // Only the fruit page is used here. Rows 0, 1 and 3 are the picture, the tag and a property row.
  const auto& kind = kFoodPages[1];
  auto page = open(kind, food("桃", {foodTag("适宜", "大众", "")}));
  for (int r : {0, 1, 3}) {
    tapRow(tableOf(*page), {0, r});
    EXPECT_EQ(top(), page);
    EXPECT_FALSE(tableOf(*page).indexPathForSelectedRow());
  }
}

TEST_F(FoodPagesTest, ThePropertyIconsAreInTheBundle) {
  // Every property row's icon must load by name from the bundle and be 22 by 22 points.
  for (const char* name : {"foodchoose", "fooddesc", "foodnutrient", "foodflavor", "foodavoid"}) {
    auto image = ui::Image::named(name);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->size(), (ui::Size{22, 22})) << name;
  }
}

}  // namespace
