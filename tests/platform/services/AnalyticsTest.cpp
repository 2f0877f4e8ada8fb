/*
 * Checks that Analytics::start and Analytics::event each append one JSON object per line to a log
 * file under the caches directory, stamped with the fixture's test clock. readLines parses the
 * whole file back, so a torn or interleaved line makes parsing throw and fails the test. Nothing
 * is written before start supplies a key, a restarted run appends to the same file, and concurrent
 * events keep every line whole.
 */
#include "ServicesTestSupport.h"

#include "foundation/FileUtil.h"

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace svctest;
using namespace svc;

namespace {

std::vector<nlohmann::json> readLines() {
  std::vector<nlohmann::json> out;
  auto text = fnd::readFile(Analytics::logFile());
  // A missing file reads as no lines, which is what the check before start relies on.
  if (!text) return out;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));  // throws on a torn line
  return out;
}

}  // namespace

class AnalyticsTest : public ServicesTest {};

TEST_F(AnalyticsTest, EachCallAppendsOneLineUnderCaches) {
  EXPECT_FALSE(Analytics::event("early"));  // no key yet
  EXPECT_TRUE(readLines().empty());

  Analytics::start("KEY1", 1);
  // Advancing the test clock shows that line times come from it: the event line carries the start
  // time plus 2.5.
  clock->advance(2.5);
  EXPECT_TRUE(Analytics::event("share_tap"));
  EXPECT_TRUE(Analytics::event("share_tap"));

  EXPECT_EQ(Analytics::logFile().parent_path(), fnd::Paths::caches());
  auto lines = readLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["type"], "start");
  EXPECT_EQ(lines[0]["key"], "KEY1");
  EXPECT_EQ(lines[0]["policy"], 1);
  EXPECT_EQ(lines[0]["channel"], "");
  EXPECT_DOUBLE_EQ(lines[0]["time"].get<double>(), kWednesday10);
  EXPECT_EQ(lines[1]["type"], "event");
  EXPECT_EQ(lines[1]["id"], "share_tap");
  EXPECT_EQ(lines[1]["key"], "KEY1");
  EXPECT_DOUBLE_EQ(lines[1]["time"].get<double>(), kWednesday10 + 2.5);

  // A later run appends to the same file.
  restart();
  Analytics::start("KEY1", 1);
  Analytics::event("again");
  lines = readLines();
  // Three lines from the first run plus a start and an event from the second make 5, with the new
  // lines at the end.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4]["id"], "again");
}

TEST_F(AnalyticsTest, EventsFromManyThreadsStayWholeLines) {
  Analytics::start("K", 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) Analytics::event("thread" + std::to_string(t) + "-" + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  auto lines = readLines();
  // One start line plus 8 threads × 50 events. 400 distinct ids show that no event was lost or
  // merged into another.
  ASSERT_EQ(lines.size(), 1u + 8 * 50);
  std::set<std::string> ids;
  for (auto& l : lines)
    if (l["type"] == "event") ids.insert(l["id"].get<std::string>());
  EXPECT_EQ(ids.size(), 400u);
}
