#pragma once
// Nib: the registry of interface files. An app class laid out "from its interface file" has a
// builder, registered under the file's name (the class name), that creates the file's top-level
// objects in file order: views (with their subviews, frames, fonts, texts) and controllers. The
// builder gets the file's owner (null when the file is loaded without one) and sets the owner's
// outlets, a controller owner's view, and the actions aimed at the owner. Outlets carry their
// names as identifiers (Nib::outlet), so hosts and tests can find them ("tap #loginBtn").
//
// Every outlet a builder marks must be kept by the file's objects (a subview of one of them, or
// held by them or the owner): an outlet nothing keeps is gone as the builder returns, so the
// owner's weak outlet would be empty after loadView (checked, see foundation/Checks.h).
//
// After the builder returns, awakeFromNib() runs on every object of the file that implements
// NibAwakable: for each top-level object in order, the views of its tree children first, then
// the object itself, so a view that awakes finds its subviews awake.
//
//   BEXO_NIB(QVMealsView) {           // in QVMealsView.cpp
//     auto v = std::make_shared<QVMealsView>(ui::Rect{0, 0, 375, 330});
//     v->mealsTopLabel = ui::Nib::outlet(std::make_shared<ui::Label>(…), "mealsTopLabel");
//     …
//     return {v};
//   }
//   auto meals = ui::Nib::loadAs<QVMealsView>("QVMealsView");   // the last top-level object
//
// Registration happens at static initialisation (BEXO_NIB defines a registrar object next to
// the builder). The linker keeps such an object only when its object file is linked, so the app
// library must be linked whole into the programs that load interface files (CMake:
// "$<LINK_LIBRARY:WHOLE_ARCHIVE,bexo_app_lib>"); registerBuilder can also be called directly.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Responder.h"

namespace ui {

class View;
class ViewController;

// Implemented by classes that finish their set-up once loaded from an interface file.
class NibAwakable {
 public:
  virtual ~NibAwakable() = default;
  virtual void awakeFromNib() {}
};

using NibObject = std::shared_ptr<Responder>;

class Nib {
 public:
  using Builder = std::function<std::vector<NibObject>(Responder* owner)>;

  // A later registration under the same name replaces the earlier one.
  static void registerBuilder(std::string name, Builder builder);
  static void unregisterBuilder(std::string_view name);
  static bool exists(std::string_view name);
  static std::vector<std::string> names();

  // Every top-level object, in file order (empty, with a log line, when there is no such file).
  static std::vector<NibObject> instantiate(std::string_view name, Responder* owner = nullptr);
  // The last top-level object (null when none).
  static NibObject load(std::string_view name, Responder* owner = nullptr);
  template <class T>
  static std::shared_ptr<T> loadAs(std::string_view name, Responder* owner = nullptr) {
    return std::dynamic_pointer_cast<T>(load(name, owner));
  }
  // For a controller laid out by its file (call it from loadView): loads `name` (default: the
  // controller's class name) with the controller as owner; when the builder did not give the
  // controller a view, the first top-level view becomes its view. False when there is no file.
  static bool loadView(ViewController& owner, std::string_view name = {});

  // Marks a view as the outlet `name` (its identifier) and hands it back.
  template <class V>
  static std::shared_ptr<V> outlet(std::shared_ptr<V> view, std::string name) {
    markOutlet(view, std::move(name));
    return view;
  }

 private:
  static void markOutlet(const std::shared_ptr<View>& view, std::string name);
};

struct NibRegistrar {
  NibRegistrar(const char* name, Nib::Builder builder) { Nib::registerBuilder(name, std::move(builder)); }
};

}  // namespace ui

// Defines the builder of the interface file `Name`; the body sees `owner` (ui::Responder*, null
// without an owner) and returns the top-level objects.
#define BEXO_NIB(Name)                                                                          \
  static std::vector<::ui::NibObject> bexoNibBuild_##Name(::ui::Responder* owner);              \
  [[maybe_unused]] static const ::ui::NibRegistrar bexoNibRegistrar_##Name{#Name, &bexoNibBuild_##Name}; \
  static std::vector<::ui::NibObject> bexoNibBuild_##Name([[maybe_unused]] ::ui::Responder* owner)
