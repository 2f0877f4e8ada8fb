/*
 * Runs scripted swipes through host::ScriptRunner against a full-screen table that has a
 * pull-to-refresh header and a load-more footer, counting how often each one fires. It also checks
 * that hiding the status bar removes it from both the view dump and the rendered pixels. The
 * fixture builds the table in SetUp on top of HostTest's window. run feeds a script to a fresh
 * runner whose output is thrown away and returns the runner's exit code.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "HostTestSupport.h"
#include "host/Script.h"
#include "host/StatusBar.h"
#include "render/Bitmap.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "widgets/PullToRefresh.h"

namespace {

// Rows "行0", "行1", … of the default height.
struct Rows : ui::TableViewDataSource {
  // The row count is read on each reload, so raising it and calling reloadData adds rows.
  int count = 0;
  int numberOfRowsInSection(ui::TableView*, int) override { return count; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) override {
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->textLabel()->setText("行" + std::to_string(ip.row));
    return cell;
  }
};

// A table over the whole screen below the status bar, with a header and a footer that load rows.
class PullToRefreshScriptTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rows->count = 30;
    // The table starts at y 20, under the status bar, and its 647 points of height take the rest
    // of the screen.
    table = std::make_shared<ui::TableView>(ui::Rect{0, 20, 375, 647});
    table->setDataSource(rows);
    window->addSubview(table);
    ui::RefreshHeader::install(*table, [this] { ++refreshes; });
    ui::RefreshFooter::install(*table, [this] { ++loads; });
    // settle lets the installed header and footer lay out before any swipe.
    headless->settle();
  }

  int run(const std::string& script) {
    std::ostringstream out, err;
    host::ScriptRunner runner(*headless, out, err, "t.script");
    return runner.run(script);
  }

  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  std::shared_ptr<ui::TableView> table;
  int refreshes = 0, loads = 0;
};

TEST_F(PullToRefreshScriptTest, SwipingDownAtTheTopPullsTheHeaderAndUpToTheEndLoadsMore) {
  // A downward swipe over the top of the list pulls the header past its trigger. The wait lets the
  // refresh start and its text show.
  ASSERT_EQ(run("swipe 187 150 187 500\nwait 1\n"), 0);
  auto* header = ui::RefreshHeader::of(*table);
  ASSERT_TRUE(header);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(header->isRefreshing());
  EXPECT_TRUE(headless->findText("正在刷新数据中...")) << headless->dump();
  header->endRefreshing();
  headless->wait(1);
  EXPECT_FALSE(headless->findText("下拉可以刷新")) << "the header slid away";

  // 30 rows of 44 points: a few swipes up reach the end.
  for (int i = 0; i < 6 && loads == 0; ++i) ASSERT_EQ(run("swipe 187 600 187 100\nwait 2\n"), 0);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(headless->findText("正在加载更多的数据...")) << headless->dump();
  rows->count = 40;
  table->reloadData();
  headless->settle();
  ui::RefreshFooter::of(*table)->endRefreshing();
  // 40 rows × 44 points = 1760: once loading ends, the footer must sit below the rows that were
  // added.
  EXPECT_DOUBLE_EQ(ui::RefreshFooter::of(*table)->y(), 40 * 44) << "below the new rows";
}

TEST_F(PullToRefreshScriptTest, HiddenStatusBarLeavesTheDumpAndTheScreen) {
  auto statusInk = [&] {
    auto shot = headless->renderScreen();
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 750; ++x) n += shot->pixel(x, y).r < 120;
    return n;
  };
  table->removeFromSuperview();  // the white root shows under the bar
  headless->settle();
  ASSERT_NE(headless->dump().find("#statusBar"), std::string::npos);
  EXPECT_GT(statusInk(), 50);

  ui::Application::shared().setStatusBarHidden(true);
  headless->settle();
  EXPECT_FALSE(host::statusBarState().shown);
  EXPECT_EQ(headless->dump().find("#statusBar"), std::string::npos);
  EXPECT_EQ(statusInk(), 0);

  ui::Application::shared().setStatusBarHidden(false);
  headless->settle();
  EXPECT_TRUE(host::statusBarState().shown);
}

}  // namespace
