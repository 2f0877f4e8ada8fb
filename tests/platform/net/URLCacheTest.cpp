/*
 * Exercises the shared URL cache through real GET requests to a local HTTP server whose routes
 * differ only in the Cache-Control header they send, plus one unit test that stores responses
 * directly. Each route bumps a shared hit counter and returns that count in its JSON body, so a
 * repeated reply shows whether the server was reached or the cache answered. SetUp empties the
 * cache and restores both capacities before every fixture test, because the cache is a
 * process-wide singleton.
 */
#include "net/URLCache.h"

#include "NetTestSupport.h"
#include "net/HTTPManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

using fnd::Json;
using nettest::LocalServer;
using nettest::Outcome;

namespace {

class URLCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::RunLoop::main().bindToCurrentThread();
    // Clearing first keeps entries from an earlier test out of this test's counts.
    cache().removeAllCachedResponses();
    // 10 << 20 is 10 MiB and 100 << 20 is 100 MiB; the first test reads these values back.
    cache().setMemoryCapacity(10u << 20);
    cache().setDiskCapacity(100u << 20);
  }
  static net::URLCache& cache() { return net::URLCache::shared(); }

  // Atomic because the handlers run on the server's thread while the test reads the count on the
  // main thread.
  std::atomic<int> hits{0};
  LocalServer local{[this](httplib::Server& s) {
    auto answer = [this](const char* cacheControl) {
      return [this, cacheControl](const httplib::Request&, httplib::Response& r) {
        int n = ++hits;
        // An empty string leaves the header out, which is how /plain answers with no caching
        // directive.
        if (*cacheControl) r.set_header("Cache-Control", cacheControl);
        r.set_content(Json{{"n", n}}.dump(), "application/json");
      };
    };
    s.Get("/fresh", answer("max-age=600"));
    s.Get("/plain", answer(""));
    s.Get("/nostore", answer("no-store, max-age=600"));
    s.Get("/zero", answer("max-age=0"));
  }};

  // Waits for the single reply and, when asked, reports whether the finished task was answered
  // from the cache.
  Json get(const std::string& path, bool* fromCache = nullptr) {
    Outcome o;
    net::HTTPManager().GET(local.url(path), Json::object(), o.success(), o.failure());
    EXPECT_TRUE(o.wait());
    EXPECT_EQ(o.successes, 1);
    if (fromCache && o.task) *fromCache = o.task->fromCache();
    return o.reply;
  }
};

TEST_F(URLCacheTest, CapacitiesAreSettableAndReadable) {
  EXPECT_EQ(cache().memoryCapacity(), 10u << 20);
  EXPECT_EQ(cache().diskCapacity(), 100u << 20);
  cache().setMemoryCapacity(0);
  cache().setDiskCapacity(0);
  EXPECT_EQ(cache().memoryCapacity(), 0u);
  EXPECT_EQ(cache().diskCapacity(), 0u);
}

TEST_F(URLCacheTest, FreshGetIsAnsweredFromMemoryUntilCleared) {
  bool cached = true;
  EXPECT_EQ(get("/fresh", &cached), (Json{{"n", 1}}));
  EXPECT_FALSE(cached);
  EXPECT_EQ(get("/fresh", &cached), (Json{{"n", 1}}));
  EXPECT_TRUE(cached);
  EXPECT_EQ(hits, 1);
  EXPECT_GT(cache().currentMemoryUsage(), 0u);
  cache().removeAllCachedResponses();
  EXPECT_EQ(cache().currentMemoryUsage(), 0u);
  EXPECT_EQ(get("/fresh"), (Json{{"n", 2}}));
}

TEST_F(URLCacheTest, OnlyResponsesMarkedFreshAreKept) {
  for (const char* path : {"/plain", "/nostore", "/zero"}) {
    SCOPED_TRACE(path);
    hits = 0;
    get(path);
    get(path);
    // The server being hit twice means neither reply was kept for the second request.
    EXPECT_EQ(hits, 2);
  }
  EXPECT_EQ(cache().cachedResponseCount(), 0u);
}

TEST_F(URLCacheTest, ZeroCapacityTurnsCachingOffAndEvictsWhatWasHeld) {
  get("/fresh");
  EXPECT_EQ(cache().cachedResponseCount(), 1u);
  cache().setMemoryCapacity(0);
  EXPECT_EQ(cache().cachedResponseCount(), 0u);
  get("/fresh");
  get("/fresh");
  // One fetch before the capacity change and two after it, none of them served from memory.
  EXPECT_EQ(hits, 3);
}

TEST(URLCacheUnit, LeastRecentlyUsedGoesFirst) {
  auto& cache = net::URLCache::shared();
  cache.removeAllCachedResponses();
  // At 20,000 bytes, sixty 400-byte bodies cannot all fit, so the oldest keys must be the ones
  // dropped.
  cache.setMemoryCapacity(20 * 1000);  // one entry may take a twentieth: 1000 bytes
  net::Response r;
  r.statusCode = 200;
  r.headers = {{"Cache-Control", "max-age=60"}};
  r.body = std::string(400, 'x');
  for (int i = 0; i < 60; ++i) cache.storeResponse("http://h/" + std::to_string(i), r);
  EXPECT_LE(cache.currentMemoryUsage(), 20u * 1000);
  EXPECT_FALSE(cache.cachedResponse("http://h/0"));
  EXPECT_TRUE(cache.cachedResponse("http://h/59"));
  r.body = std::string(2000, 'x');  // over a twentieth: not kept
  cache.storeResponse("http://h/big", r);
  EXPECT_FALSE(cache.cachedResponse("http://h/big"));
  cache.removeAllCachedResponses();
}

}  // namespace
