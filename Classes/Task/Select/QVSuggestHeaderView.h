#pragma once
// The suggestion list's header: what the list is for. Its content is its interface file's
// ("QVSuggestHeaderView").
#include <memory>

#include "ui/View.h"

class QVSuggestHeaderView : public ui::View {
 public:
  using ui::View::View;

  // The interface file's last top-level object.
  static std::shared_ptr<QVSuggestHeaderView> suggestHeaderView();
};
