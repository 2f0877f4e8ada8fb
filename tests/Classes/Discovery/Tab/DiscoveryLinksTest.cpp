// Every opener of the discovery tab against every kind of link: what the opened page is given and
// the exact request that reaches the server when it loads.
#include "ViewLookup.h"
#include "Core/QVHealthListDetailController.h"
#include "Discovery/QVLentivirusManagerCell.h"
#include "Discovery/QVNewDiscoveryController.h"
#include "Discovery/QVScrollViewInfoController.h"
#include "DiscoveryTabTestSupport.h"

namespace dw = discovery_world;
using json = nlohmann::json;

namespace {

// The six places on the new discovery screen that can open a link.
enum class Opener { SingleRow, RightHalf, Tile, LeftTile, BottomStrip, ItemRow };

// Used only to label failures in the trace.
const char* name(Opener o) {
  switch (o) {
    case Opener::SingleRow: return "single row";
    case Opener::RightHalf: return "right half";
    case Opener::Tile: return "tile";
    case Opener::LeftTile: return "left tile";
    case Opener::BottomStrip: return "bottom strip";
    case Opener::ItemRow: return "item row";
  }
  return "";
}

// A reply that puts `link` behind the opener (and harmless links elsewhere).
json worldWith(Opener o, const std::string& link) {
  // The link under test goes only into the opener's own slot, and every other slot gets "". In the
  // right-half group a first service with link "x" fills the left half. The three tiles all carry
  // the link, so whichever tile the identifier lookup finds has it.
  json infos = json::array({dw::item("甲", o == Opener::ItemRow ? link : "", 20160520), dw::item("乙", "", 20160521)});
  json entries = json::array({dw::service("左", o == Opener::LeftTile ? link : ""), dw::service("右", ""),
                              dw::service("下", o == Opener::BottomStrip ? link : "")});
  json groups = json::array();
  if (o == Opener::SingleRow) groups.push_back(dw::group("一", json::array({dw::service("单", link)})));
  if (o == Opener::RightHalf)
    groups.push_back(dw::group("二", json::array({dw::service("血压计", "x"), dw::service("右半", link)})));
  if (o == Opener::Tile)
    groups.push_back(dw::group("多", json::array({dw::service("块", link), dw::service("块", link), dw::service("块", link)})));
  return dw::found(infos, entries, groups);
}

// RightHalf has no identifier of its own. Its cell's rightView is tapped directly, because
// "rightView" occurs in more than one place.
std::string tapTarget(Opener o) {
  switch (o) {
    case Opener::SingleRow: return "titleLabel";
    case Opener::RightHalf: return "";  // tapped by its cell
    case Opener::Tile: return "iconImgView";
    case Opener::LeftTile: return "leftView";
    case Opener::BottomStrip: return "testBottomView";
    case Opener::ItemRow: return "firstView";
  }
  return "";
}

class DiscoveryLinksTest : public DiscoveryTabTest {
 protected:
  void SetUp() override {
    DiscoveryTabTest::SetUp();
    // The server matches decoded paths, so "/page/a b" answers a request whose target is
    // "/page/a%20b".
    for (const char* p : {"/page/a", "/page/a b", "/page/控糖", "/rest/3.0/page/a", "/rest/3.0/page/a b"})
      server.on("GET", p, [](const FixtureServer::Request&) {
        return FixtureServer::Reply{200, "text/html; charset=utf-8", "<html><head><title>页</title></head></html>"};
      });
  }
};

TEST_F(DiscoveryLinksTest, EachOpenerGivesItsPageTheLinkAsTheServerShouldReceiveIt) {
  const std::string base = server.baseUrl();
  struct Kind {
    std::string link;
    // Service openers (rows, halves, tiles) pass the link escaped, nothing prefixed.
    std::string service;
    // The header's tiles prefix a relative link with the API root; an empty link opens nothing.
    std::string header;
    // The item rows prefix relative links and escape nothing.
    std::string item;
    std::string path, target;  // the request the page's load sends ("" none)
    std::string headerPath, headerTarget;
  };
  // Columns show how each opener treats a link. For example, "page/a b" becomes "page/a%20b" for
  // services (escaped, not prefixed, so nothing loads), base + "/rest/3.0/page/a%20b" for the
  // header, and base + "/rest/3.0/page/a b" for items (prefixed, unescaped). Already-escaped %20
  // is never escaped again. A "-" marks an empty link that opens no page.
  const std::vector<Kind> kinds = {
      {"", "", "-", "-", "", "", "", ""},
      {base + "/page/a", base + "/page/a", base + "/page/a", base + "/page/a", "/page/a", "/page/a", "/page/a", "/page/a"},
      {"page/a", "page/a", base + "/rest/3.0/page/a", base + "/rest/3.0/page/a", "", "", "/rest/3.0/page/a",
       "/rest/3.0/page/a"},
      {"page/a b", "page/a%20b", base + "/rest/3.0/page/a%20b", base + "/rest/3.0/page/a b", "", "",
       "/rest/3.0/page/a b", "/rest/3.0/page/a%20b"},
      {base + "/page/a b", base + "/page/a%20b", base + "/page/a%20b", base + "/page/a b", "/page/a b", "/page/a%20b",
       "/page/a b", "/page/a%20b"},
      {base + "/page/a%20b", base + "/page/a%20b", base + "/page/a%20b", base + "/page/a%20b", "/page/a b",
       "/page/a%20b", "/page/a b", "/page/a%20b"},
      {base + "/page/控糖", base + "/page/%E6%8E%A7%E7%B3%96", base + "/page/%E6%8E%A7%E7%B3%96", base + "/page/控糖",
       "/page/控糖", "/page/%E6%8E%A7%E7%B3%96", "/page/控糖", "/page/%E6%8E%A7%E7%B3%96"},
  };
  for (Opener o : {Opener::SingleRow, Opener::RightHalf, Opener::Tile, Opener::LeftTile, Opener::BottomStrip,
                   Opener::ItemRow}) {
    for (const auto& k : kinds) {
      SCOPED_TRACE(std::string(name(o)) + " with \"" + k.link + "\"");
      // Re-registering the found reply replaces the previous case's, and the fresh controller
      // shown next fetches it.
      server.on("GET", dw::kFoundPath, worldWith(o, k.link));
      server.clearRequests();
      show(std::make_shared<QVNewDiscoveryController>());
      if (o == Opener::RightHalf) {
        auto table = viewNamed<ui::TableView>(*nav->viewControllers()[0], "discoveryTableView");
        auto cell = std::dynamic_pointer_cast<QVLentivirusManagerCell>(table->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(cell);
        tapView(cell->rightView.lock());
      } else {
        tap(tapTarget(o));
      }
      const bool header = o == Opener::LeftTile || o == Opener::BottomStrip;
      // Items and header tiles have their own columns, and every other opener uses the service
      // column.
      const std::string expected = o == Opener::ItemRow ? k.item : header ? k.header : k.service;
      if (expected == "-") {
        EXPECT_EQ(nav->viewControllers().size(), 1u);  // an empty header link opens nothing
        continue;
      }
      if (o == Opener::ItemRow) {
        // Item rows open the health list detail screen rather than the web page screen, and no
        // load is checked.
        auto page = top<QVHealthListDetailController>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->healthListURLString(), expected);
        continue;
      }
      auto page = top<QVScrollViewInfoController>();
      ASSERT_TRUE(page);
      EXPECT_EQ(page->urlstr(), expected);
      const std::string path = header ? k.headerPath : k.path;
      const std::string target = header ? k.headerTarget : k.target;
      if (!path.empty()) {
        // Waits for the page's own request to arrive, then compares the raw target of the latest
        // one.
        ASSERT_TRUE(runUntil([&] { return server.count("GET", path) > 0; }));
        EXPECT_EQ(targets(path).back(), target);
      }
      // A relative or empty service link loads nothing: no page was asked for.
      if (path.empty()) {
        // The target is printed so a failure names the stray request.
        for (const auto& r : server.requests()) {
          EXPECT_FALSE(r.path.starts_with("/page/") || r.path.starts_with("/rest/3.0/page/")) << r.target;
        }
      }
    }
  }
}

}  // namespace
