#pragma once
// A page of the exercise players ("spineCell"): the step's looping animation, the step counter
// ("2/4") and the step's instruction. Sizes follow the screen, not the cell.
#include <memory>
#include <string>

#include "ui/CollectionViewCell.h"

namespace net {
class WebView;
}
namespace ui {
class Label;
}

class QVSpineGifCell : public ui::CollectionViewCell {
 public:
  QVSpineGifCell();
  ~QVSpineGifCell() override;

  static constexpr const char* kReuseIdentifier = "spineCell";

  // Step `index` (from 0) of `count`: the animation "<gifName>.gif" of the bundle (none when the
  // file is missing) and the instruction with a line spacing of 8.
  void configure(int index, int count, const std::string& gifName, const std::string& instruction);

  void layoutSubviews() override;

  std::shared_ptr<net::WebView> webView;
  std::shared_ptr<ui::Label> Midlabel;
  std::shared_ptr<ui::Label> bottomLabel;
};
