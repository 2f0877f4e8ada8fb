#pragma once
// The suggestion list's footer: the get-task button, purple and live while some suggestion is
// chosen, grey and dead while none is. Laid out by its interface file ("QVSuggestFooterView").
#include <memory>
#include <vector>

#include "ui/DelegateRef.h"
#include "ui/View.h"

namespace ui {
class Button;
}

class QVSuggestFooterView;

class QVSuggestFooterDelegate {
 public:
  virtual ~QVSuggestFooterDelegate() = default;
  virtual void suggestFooter(QVSuggestFooterView* footer, ui::Button* getTaskBtn) = 0;
};

class QVSuggestFooterView : public ui::View {
 public:
  using ui::View::View;

  // The interface file's last top-level object.
  static std::shared_ptr<QVSuggestFooterView> suggestFooterView();

  // Outlet of the interface file.
  std::weak_ptr<ui::Button> suggestBtn;
  ui::DelegateRef<QVSuggestFooterDelegate> delegate;

  // The chosen target ids; the button follows whether there are any.
  std::vector<int> suggestArray;
  void setSuggestArray(std::vector<int> array);

  // The get-task button's action: hands the tap to the delegate.
  void getTaskClick(ui::Button* sender);
};
