/*
 * Declares the praiser record that the detail page's praisers strip lists and opens trends pages
 * from.
 */
#pragma once
// One user who praised a post.
#include <memory>
#include <string>
#include <vector>

#include "foundation/Mapper.h"

class QVPraiseModel {
 public:
  // Display name, passed on to the trends page.
  std::string pern;
  // Portrait path, appended to the image host.
  std::string perp;
  int64_t perid = 0;
  int persex = 0;

  static std::shared_ptr<QVPraiseModel> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVPraiseModel>> arrayFromJson(const fnd::Json& array);

  std::string pt() const;  // relative time text
  void setPt(std::string digits);

  static const fnd::Fields<QVPraiseModel>& mapping();

 private:
  std::string pt_;
};
