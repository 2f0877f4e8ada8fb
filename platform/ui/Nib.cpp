/*
 * Keeps a name-to-builder registry of interface files and loads them. instantiate runs a copy of
 * the builder with the owner; when checks are on, the outlets marked during that build go on their
 * own level of a stack, so nested loads do not mix. After the build, each mark is checked to be
 * still alive. Null objects are then dropped and awakeFromNib runs over the results. load and
 * loadView wrap instantiate, taking the last object or giving a controller its view.
 */
#include "ui/Nib.h"

#include <algorithm>
#include <map>

#include "foundation/Checks.h"
#include "foundation/Log.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace ui {

namespace {

// std::less<> lets find take a string_view without building a std::string.
std::map<std::string, Nib::Builder, std::less<>>& registry() {
  // Filled during static initialisation, from any translation unit: made on first use.
  static auto* r = new std::map<std::string, Nib::Builder, std::less<>>();
  return *r;
}

// The outlets marked by the builders running now, innermost last (a builder may load other files).
struct OutletMark {
  std::string name;
  std::weak_ptr<View> view;
};
// One vector per running build, pushed by instantiate before the builder runs and popped after it.
std::vector<std::vector<OutletMark>>& buildsInProgress() {
  static std::vector<std::vector<OutletMark>> builds;
  return builds;
}

void awakeTree(View& v) {
  // auto makes a copy, so an awakeFromNib that adds or removes subviews does not disturb this
  // loop.
  auto subs = v.subviews();
  for (auto& s : subs) awakeTree(*s);
  if (auto* a = dynamic_cast<NibAwakable*>(&v)) a->awakeFromNib();
}

}  // namespace

void Nib::registerBuilder(std::string name, Builder builder) {
  // An empty builder is ignored, so it never replaces an existing registration.
  if (!builder) return;
  registry()[std::move(name)] = std::move(builder);
}

void Nib::unregisterBuilder(std::string_view name) {
  auto& r = registry();
  if (auto it = r.find(name); it != r.end()) r.erase(it);
}

bool Nib::exists(std::string_view name) { return registry().find(name) != registry().end(); }

std::vector<std::string> Nib::names() {
  std::vector<std::string> out;
  for (auto& [k, v] : registry()) out.push_back(k);
  return out;
}

std::vector<NibObject> Nib::instantiate(std::string_view name, Responder* owner) {
  auto& r = registry();
  auto it = r.find(name);
  if (it == r.end()) {
    fnd::log("interface file not found: " + std::string(name));
    return {};
  }
  // The copy stays valid if a nested load registers, replaces or removes this entry while the
  // builder runs.
  Builder build = it->second;  // a builder may load other files
  if constexpr (BEXO_CHECKS_ON) buildsInProgress().emplace_back();
  std::vector<NibObject> objects = build(owner);
  if constexpr (BEXO_CHECKS_ON) {
    // The marks are taken off the stack before verifying, so the stack is balanced again whatever
    // the checks report.
    std::vector<OutletMark> outlets = std::move(buildsInProgress().back());
    buildsInProgress().pop_back();
    for ([[maybe_unused]] auto& o : outlets)
      BEXO_VERIFY(!o.view.expired(), "interface file " + std::string(name) + ": the outlet \"" + o.name +
                                         "\" is kept by none of its objects");
  }
  std::erase(objects, nullptr);
  for (auto& o : objects) {
    // A view goes through awakeTree, which also awakes the view itself when it implements
    // NibAwakable; other objects are awoken directly.
    if (auto* v = dynamic_cast<View*>(o.get())) {
      awakeTree(*v);
    } else if (auto* a = dynamic_cast<NibAwakable*>(o.get())) {
      a->awakeFromNib();
    }
  }
  return objects;
}

NibObject Nib::load(std::string_view name, Responder* owner) {
  auto objects = instantiate(name, owner);
  return objects.empty() ? nullptr : objects.back();
}

bool Nib::loadView(ViewController& owner, std::string_view name) {
  // An empty name means the file named after the controller's class.
  std::string file = name.empty() ? owner.className() : std::string(name);
  if (!exists(file)) {
    fnd::log("interface file not found: " + file);
    return false;
  }
  auto objects = instantiate(file, &owner);
  // The builder may already have set the controller's view; only otherwise does the first
  // top-level view take its place. The result is true even when no view was found.
  if (!owner.isViewLoaded())
    for (auto& o : objects)
      if (auto v = std::dynamic_pointer_cast<View>(o)) {
        owner.setView(v);
        break;
      }
  return true;
}

void Nib::markOutlet(const std::shared_ptr<View>& view, std::string name) {
  if (!view) return;
  // Only the checks read the marks.
  if (BEXO_CHECKS_ON && !buildsInProgress().empty()) buildsInProgress().back().push_back({name, view});
  view->setIdentifier(std::move(name));
}

}  // namespace ui
