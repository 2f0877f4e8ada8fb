#pragma once
// One circle notice: somebody acted on one of the user's posts. The post's text is kept as rich
// text in the notice style.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Mapper.h"
#include "ui/AttributedString.h"

class QVNotiListModel {
 public:
  int64_t mid = 0;
  std::string mi;  // the post's photo, shown when it has no text
  std::string rs;  // the notice's own text, plain
  int64_t rerid = 0;
  int rersex = 0;
  std::string rern;
  std::string rerp;

  static std::shared_ptr<QVNotiListModel> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVNotiListModel>> arrayFromJson(const fnd::Json& array);

  std::string rt() const;  // relative time text
  void setRt(std::string digits);
  void setMc(std::string_view text);
  const ui::AttributedString& attributedText() const { return attributedText_; }

  static const fnd::Fields<QVNotiListModel>& mapping();

 private:
  void mapText(std::string text) { setMc(text); }
  std::string rt_;
  ui::AttributedString attributedText_;
};
