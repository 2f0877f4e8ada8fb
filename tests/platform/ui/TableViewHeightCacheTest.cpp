/*
 * Tests a row-height cache that measures rows with one template cell per reuse identifier, kept
 * off the table. A caller's Configure callback fills the template, the cache lays it out at the
 * table's width, and it stores the height by index path. Stored heights answer later calls without
 * running the callback until one row or all rows are invalidated or the table's width changes.
 * TextCell makes height depend on width through a wrapped label, and HeightSource plugs the cache
 * into a table as its row-height delegate.
 */
#include "ui/TableViewHeightCache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "UiTestSupport.h"
#include "ui/Label.h"
#include "ui/TableView.h"

using namespace ui;

namespace {

// A cell whose height is its wrapped label's, laid out at the cell's own width: only a template
// laid out at the table's width measures right.
class TextCell : public TableViewCell {
 public:
  // Unlimited lines with word wrapping make the label, and so the cell, grow taller as the width
  // shrinks.
  TextCell() {
    label = std::make_shared<Label>();
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setFont(Font::system(15));
    contentView()->addSubview(label);
  }
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    // Leaves 10-point margins on each side; the label is measured at that width with an
    // effectively unbounded height.
    double w = contentView()->bounds().width() - 20;
    label->setFrame({10, 10, w, label->sizeThatFits({w, 1e9}).height});
  }
  std::shared_ptr<Label> label;
};

class HeightSource : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::string> rows;
  std::shared_ptr<TableViewHeightCache> heights;
  // Counts Configure calls, that is, the rows the cache had to measure.
  int configured = 0;

  int numberOfRowsInSection(TableView*, int) override { return int(rows.size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView* t, const IndexPath& ip) override {
    auto cell = std::static_pointer_cast<TextCell>(t->dequeueReusableCell("text", ip));
    cell->label->setText(rows[std::size_t(ip.row)]);
    return cell;
  }
  std::optional<double> heightForRowAtIndexPath(TableView*, const IndexPath& ip) override {
    // The callback puts the row's text on the template the cache passes in, which the static cast
    // takes to be a TextCell.
    return heights->heightForCell("text", ip, [&](TableViewCell& c) {
      ++configured;
      static_cast<TextCell&>(c).label->setText(rows[std::size_t(ip.row)]);
    });
  }
};

class TableViewHeightCacheTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    table = std::make_shared<TableView>(Rect{0, 0, 375, 600});
    // Each factory counts the cells it builds, so tests can tell templates apart from table cells.
    table->registerClass("text", [this]() -> std::shared_ptr<TableViewCell> {
      ++made["text"];
      return std::make_shared<TextCell>();
    });
    table->registerClass("other", [this]() -> std::shared_ptr<TableViewCell> {
      ++made["other"];
      return std::make_shared<TextCell>();
    });
    cache = std::make_shared<TableViewHeightCache>(table);
  }
  // Wraps a text into a Configure callback; a counter, when given, counts its calls.
  static TableViewHeightCache::Configure text(const std::string& s, int* calls = nullptr) {
    return [s, calls](TableViewCell& c) {
      if (calls) ++*calls;
      static_cast<TextCell&>(c).label->setText(s);
    };
  }
  // What a label of the cell's font takes at a width, plus the cell's margins.
  static double expected(const std::string& s, double tableWidth) {
    TextCell c;
    c.label->setText(s);
    // Only the top margin of 10 is added to the label's height, so a 36-point label gives 46.
    return c.label->sizeThatFits({tableWidth - 20, 1e9}).height + 10;
  }

  std::shared_ptr<TableView> table;
  std::shared_ptr<TableViewHeightCache> cache;
  std::map<std::string, int> made;
  // Long enough to wrap at both 375 and 200 points.
  const std::string longText = std::string(40, 'x') + " 一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十 " + std::string(60, 'y');
};

TEST_F(TableViewHeightCacheTest, MeasuresTheTemplateLaidOutAtTheTablesWidth) {
  double wide = cache->heightForCell("text", {0, 0}, text(longText));
  EXPECT_NEAR(wide, expected(longText, 375), 1.0);
  // The wrapped text is more than 10 points taller than a single line.
  EXPECT_GT(wide, expected("x", 375) + 10) << "the long text wraps";

  // A new table width drops every stored height, so the same row is measured again, narrower and
  // taller.
  table->setFrame({0, 0, 200, 600});
  double narrow = cache->heightForCell("text", {0, 0}, text(longText));
  EXPECT_NEAR(narrow, expected(longText, 200), 1.0) << "a new width forgets the heights";
  EXPECT_GT(narrow, wide);
}

TEST_F(TableViewHeightCacheTest, ConfiguresOncePerIndexPathUntilInvalidated) {
  int calls = 0;
  double a = cache->heightForCell("text", {0, 0}, text("短", &calls));
  double b = cache->heightForCell("text", {0, 1}, text(longText, &calls));
  EXPECT_EQ(calls, 2);
  EXPECT_LT(a, b);
  // The same rows again come from the cache, whatever the callback would now say.
  EXPECT_EQ(cache->heightForCell("text", {0, 0}, text(longText, &calls)), a);
  // Both texts are swapped, which shows that the stored heights come back without the callback
  // running.
  EXPECT_EQ(cache->heightForCell("text", {0, 1}, text("短", &calls)), b);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(cache->hasHeight({0, 1}));

  cache->invalidate({0, 1});
  EXPECT_FALSE(cache->hasHeight({0, 1}));
  // Invalidating row 1 measures it again, now with the short text, so it gets a's height.
  EXPECT_EQ(cache->heightForCell("text", {0, 1}, text("短", &calls)), a);
  EXPECT_EQ(calls, 3);

  cache->invalidateAll();
  // After invalidateAll, row 0 is measured again with the long text, giving b.
  EXPECT_EQ(cache->heightForCell("text", {0, 0}, text(longText, &calls)), b);
  EXPECT_EQ(calls, 4);
}

TEST_F(TableViewHeightCacheTest, KeepsOneTemplatePerIdentifierOffTheTable) {
  TableViewCell* first = nullptr;
  // All five rows are configured on the same template object.
  for (int r = 0; r < 5; ++r)
    cache->heightForCell("text", {0, r}, [&](TableViewCell& c) {
      if (!first) first = &c;
      EXPECT_EQ(&c, first) << "row " << r;
    });
  cache->heightForCell("other", {1, 0}, text("x"));
  EXPECT_EQ(made["text"], 1);
  EXPECT_EQ(made["other"], 1);
  EXPECT_EQ(cache->templateCell("text"), first);
  EXPECT_NE(cache->templateCell("other"), first);
  // The template is never added to the table.
  EXPECT_EQ(first->superview(), nullptr);
}

TEST_F(TableViewHeightCacheTest, AnUnknownIdentifierOrAGoneTableMeasuresWithoutFailing) {
  // An unregistered identifier with an empty callback falls back to TableViewCell::kDefaultHeight.
  EXPECT_DOUBLE_EQ(cache->heightForCell("nobody", {0, 0}, {}), TableViewCell::kDefaultHeight);
  table.reset();
  // After the fixture drops its table, measuring yields 0 and no template is returned, without a
  // failure.
  EXPECT_EQ(cache->heightForCell("text", {0, 3}, text(longText)), 0);
  EXPECT_EQ(cache->templateCell("other"), nullptr);
}

TEST_F(TableViewHeightCacheTest, ServesATablesRowHeights) {
  auto source = std::make_shared<HeightSource>();
  source->rows = {"一", longText, "三"};
  source->heights = cache;
  table->setDataSource(source);
  table->setDelegate(source);
  table->layoutIfNeeded();
  EXPECT_NEAR(table->rectForRowAtIndexPath({0, 1}).height(), expected(longText, 375), 1.0);
  EXPECT_LT(table->rectForRowAtIndexPath({0, 0}).height(), table->rectForRowAtIndexPath({0, 1}).height());
  int after = source->configured;
  // The first layout measures each of the three rows once.
  EXPECT_EQ(after, 3);
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_EQ(source->configured, after) << "a reload asks again, the cache answers";
  // One template was made, plus one cell for each visible row.
  EXPECT_EQ(made["text"], 1 + int(table->visibleCells().size()));
}

}  // namespace
