#pragma once
// A screen's view found the way a script finds it, by its identifier, and read as the kind it is:
// tests check what the user sees without reaching into the screen's fields.
#include <string_view>

#include "ui/View.h"
#include "ui/ViewController.h"

template <class V = ui::View>
V* viewNamed(ui::View& root, std::string_view identifier) {
  return dynamic_cast<V*>(root.viewWithIdentifier(identifier));
}

template <class V = ui::View>
V* viewNamed(ui::ViewController& screen, std::string_view identifier) {
  return viewNamed<V>(*screen.view(), identifier);
}
