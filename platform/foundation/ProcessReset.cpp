/*
 * Hooks collect in a function-local static vector, so initialisers in other translation units can
 * register safely in any order. resetProcess sorts a copy of the list by layer and runs each hook
 * once.
 */
#include "foundation/ProcessReset.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

namespace fnd {

namespace {

struct Hook {
  ResetLayer layer;
  std::function<void()> run;
};

// Filled during static initialisation, from any translation unit in any order.
std::vector<Hook>& hooks() {
  static std::vector<Hook> h;
  return h;
}

// The foundation's own hook, which clears the default centre's observations and resets the
// standard defaults.
const bool centreAndDefaultsClearOnReset = registerProcessReset(ResetLayer::Foundation, [] {
  NotificationCenter::defaultCenter().removeAllObservers();
  UserDefaults::resetStandard();
});

}  // namespace

bool registerProcessReset(ResetLayer layer, std::function<void()> hook) {
  hooks().push_back({layer, std::move(hook)});
  return true;
}

void resetProcess() {
  // Working on a copy means a hook that registers another hook cannot invalidate this loop. App is
  // the lowest enumerator, so it runs first. The stable sort keeps registration order within a
  // layer.
  auto ordered = hooks();
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Hook& a, const Hook& b) { return a.layer < b.layer; });
  for (auto& h : ordered) h.run();
}

}  // namespace fnd
