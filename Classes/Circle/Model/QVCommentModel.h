#pragma once
// One comment of a post; the text is kept as rich text in the comment style.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Mapper.h"
#include "ui/AttributedString.h"

class QVCommentModel {
 public:
  int64_t cid = 0;    // comment id
  int64_t cerid = 0;  // commenter
  int cersex = 0;
  std::string cern;
  std::string cerp;
  int64_t rid = 0;  // the commenter answered; -1 for a plain comment
  std::string rn;   // that commenter's name

  static std::shared_ptr<QVCommentModel> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVCommentModel>> arrayFromJson(const fnd::Json& array);

  std::string ct() const;  // relative time text
  void setCt(std::string digits);
  void setCom(std::string_view text);
  const ui::AttributedString& attributedText() const { return attributedText_; }
  // 60 + the text's height at the screen width − 20 + 15, measured on the first read while 0.
  double cellHeight();
  void setCellHeight(double h) { cellHeight_ = h; }

  static const fnd::Fields<QVCommentModel>& mapping();

 private:
  void mapText(std::string text) { setCom(text); }
  std::string ct_;
  double cellHeight_ = 0;
  ui::AttributedString attributedText_;
};
