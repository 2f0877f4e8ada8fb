#pragma once
// A task page's menu (its right bar button): a clear full-screen cover on the key window whose tap
// closes it, holding a panel picture at the top right with one 40-point row a button. Opening it
// replaces the menu shown before; it leaves the window with the menu. Main thread only.
#include <initializer_list>
#include <memory>
#include <string>

#include "ui/Button.h"

namespace ui {
class ImageView;
class View;
}  // namespace ui

class QVTaskMenu {
 public:
  // Identifiers of the cover and (non-empty) of the panel.
  QVTaskMenu(std::string coverIdentifier, std::string panelIdentifier);
  ~QVTaskMenu();
  QVTaskMenu(const QVTaskMenu&) = delete;
  QVTaskMenu& operator=(const QVTaskMenu&) = delete;

  template <class Page>
  struct Row {
    const char* title;
    const char* image;
    const char* identifier;  // null: none
    void (Page::*action)();
  };
  // The panel `image`, 111 × `height`; the rows' actions are `page`'s, held weakly.
  template <class Page>
  void show(Page* page, const char* image, double height, std::initializer_list<Row<Page>> rows) {
    open(image, height);
    double y = 8;
    for (const auto& row : rows) {
      addRow(y, row.title, row.image, row.identifier)->addTarget(page, row.action, ui::ControlEvents::TouchUpInside);
      y += 40;
    }
  }
  void close();

 private:
  void open(const char* image, double height);
  std::shared_ptr<ui::Button> addRow(double y, const char* title, const char* image, const char* identifier);

  std::string coverIdentifier_;
  std::string panelIdentifier_;
  std::shared_ptr<ui::View> cover_;
  std::shared_ptr<ui::ImageView> panel_;
};
