/*
 * Tracks one press at a time. begin() walks up from the view the touch hit to the owner's direct
 * subview, matches that cell by pointer against the visible cells, and highlights it. end()
 * removes the highlight and gives the index path only when the lifting touch lies inside that
 * cell's bounds. cancel() removes the highlight without giving a tap.
 */
#include "ui/ItemPress.h"

#include "ui/CollectionViewCell.h"
#include "ui/TableViewCell.h"

namespace ui {

namespace {

template <class Cell>
std::optional<IndexPath> itemForTouch(const Touch& t, const View* owner,
                                      const typename ItemPress<Cell>::Cells& cells) {
  auto hit = t.view.lock();
  // Only a direct subview of the owner is tried as a cell. A Cell found there that is not among
  // `cells` gives nothing.
  for (View* v = hit.get(); v && v != owner; v = v->superview())
    if (v->superview() == owner)
      if (auto* cell = dynamic_cast<Cell*>(v)) {
        for (auto& [ip, c] : cells)
          if (c.get() == cell) return ip;
        return std::nullopt;
      }
  return std::nullopt;
}

}  // namespace

template <class Cell>
void ItemPress<Cell>::begin(const Touch& touch, const View* owner, const Cells& cells) {
  pressed_ = itemForTouch<Cell>(touch, owner, cells);
  if (pressed_)
    if (auto it = cells.find(*pressed_); it != cells.end()) it->second->setHighlighted(true);
}

template <class Cell>
std::optional<IndexPath> ItemPress<Cell>::end(const TouchSet& touches, const Cells& cells) {
  if (!pressed_) return std::nullopt;
  IndexPath ip = *pressed_;
  pressed_.reset();
  auto it = cells.find(ip);
  if (it == cells.end()) return std::nullopt;
  it->second->setHighlighted(false);
  const Touch* t = anyTouch(touches);
  if (!t || !it->second->bounds().contains(t->locationIn(it->second.get()))) return std::nullopt;
  return ip;
}

template <class Cell>
void ItemPress<Cell>::cancel(const Cells& cells) {
  if (!pressed_) return;
  if (auto it = cells.find(*pressed_); it != cells.end()) it->second->setHighlighted(false);
  pressed_.reset();
}

template class ItemPress<TableViewCell>;
template class ItemPress<CollectionViewCell>;

}  // namespace ui
