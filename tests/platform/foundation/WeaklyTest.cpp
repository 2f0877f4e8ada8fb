/*
 * Checks that fnd::weakly turns a shared object plus a member function, or a callable taking the
 * object's shared_ptr first, into a callback that takes the remaining arguments. While the object
 * lives, each call reaches it. Once it is gone, calls are dropped, and the wrapper does not keep
 * it alive between calls. Page records what it hears and flags its own destruction through gone.
 */
#include "foundation/Weakly.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Page {
  std::vector<std::string> heard;
  // Points at the test's flag, which the destructor sets, showing exactly when the page dies.
  bool* gone = nullptr;
  ~Page() {
    if (gone) *gone = true;
  }
  void onText(const std::string& text) { heard.push_back(text); }
  void onOwned(std::unique_ptr<int> n) { heard.push_back(std::to_string(*n)); }
};

TEST(Weakly, CallsTheMemberFunctionOrTheCallableWithTheArgumentsWhileTheObjectLives) {
  auto page = std::make_shared<Page>();
  std::function<void(const std::string&)> member = fnd::weakly(page, &Page::onText);
  std::weak_ptr<Page> weak = page;
  std::function<void(const std::string&)> callable =
      fnd::weakly(weak, [](const std::shared_ptr<Page>& self, const std::string& text) { self->heard.push_back("[" + text + "]"); });
  member("a");
  callable("b");
  EXPECT_EQ(page->heard, (std::vector<std::string>{"a", "[b]"}));
}

TEST(Weakly, DropsTheCallOnceTheObjectIsGoneAndDoesNotKeepItAlive) {
  bool gone = false;
  int calls = 0;
  auto page = std::make_shared<Page>();
  page->gone = &gone;
  std::function<void()> callable = fnd::weakly(page, [&calls](const auto&) { ++calls; });
  std::function<void(const std::string&)> member = fnd::weakly(page, &Page::onText);
  // The only owner lets go, so gone turning true here shows that neither wrapper held the page.
  page.reset();
  EXPECT_TRUE(gone);
  callable();
  member("late");
  EXPECT_EQ(calls, 0);
}

TEST(Weakly, ForwardsReferencesAndMoveOnlyArguments) {
  auto page = std::make_shared<Page>();
  auto owned = fnd::weakly(page, &Page::onOwned);
  owned(std::make_unique<int>(7));
  auto byRvalue = fnd::weakly(page, [](const auto& self, std::unique_ptr<int>&& n) { self->heard.push_back(std::to_string(*n)); });
  auto kept = std::make_unique<int>(8);
  byRvalue(std::move(kept));
  ASSERT_NE(kept, nullptr);  // taken by reference, so not moved from
  auto writes = fnd::weakly(page, [](const auto&, int& out) { out = 9; });
  int out = 0;
  writes(out);
  EXPECT_EQ(page->heard, (std::vector<std::string>{"7", "8"}));
  EXPECT_EQ(out, 9);
}

TEST(Weakly, TheObjectOutlivesACallThatLetsGoOfItsLastOtherOwner) {
  bool gone = false;
  auto owner = std::make_shared<Page>();
  owner->gone = &gone;
  bool goneDuringCall = true;
  // self keeps the page alive for the whole call, so owner.reset() is not the last release: gone
  // stays false inside and turns true only after the call returns.
  auto call = fnd::weakly(owner, [&](const std::shared_ptr<Page>& self) {
    owner.reset();
    self->heard.push_back("still here");
    goneDuringCall = gone;
  });
  call();
  EXPECT_FALSE(goneDuringCall);
  EXPECT_TRUE(gone);
}

TEST(Weakly, AStatefulCallableKeepsItsStateAcrossCalls) {
  auto page = std::make_shared<Page>();
  // Getting 1 then 2 shows that the same stored lambda, with its own n, runs on each call.
  std::function<void()> count = fnd::weakly(page, [n = 0](const auto& self) mutable { self->heard.push_back(std::to_string(++n)); });
  count();
  count();
  EXPECT_EQ(page->heard, (std::vector<std::string>{"1", "2"}));
}

int pick(std::function<void()>) { return 0; }
int pick(std::function<void(int)>) { return 1; }

TEST(Weakly, FitsOnlyTheCallbackSignaturesItsCallableTakes) {
  auto page = std::make_shared<Page>();
  // Each wrapper converts only to the std::function matching its callable's extra arguments, so
  // each pick call resolves without ambiguity.
  EXPECT_EQ(pick(fnd::weakly(page, [](const auto&) {})), 0);
  EXPECT_EQ(pick(fnd::weakly(page, [](const auto&, int) {})), 1);
}

}  // namespace
