#pragma once
// The three records of the discovery reply (GET "/rest/3.0/found/"): health-assistant items,
// services and questionnaire entries, and groups of services. Mistyped fields read as empty or 0;
// nothing here throws.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Mapper.h"

// A health-assistant item.
class QVDisInfosModel {
 public:
  std::string i;  // picture path under the image host
  std::string u;  // absolute, or relative to the API root
  std::string c;  // the item's text
  int coin = 0;
  fnd::Json t;  // a number or a text whose digits begin with yyyyMMdd; anything else is kept as is

  // The decimal digits of `t`: a number without its fraction, or the digits a text begins with;
  // "" for any other kind.
  std::string tDigits() const;
  // "yyyy-MM-dd" from tDigits(); a shorter text shows what it has ("2016", "2016-05"); "" without digits.
  std::string dateText() const;

  static std::shared_ptr<QVDisInfosModel> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVDisInfosModel>> arrayFromJson(const fnd::Json& array);
  static const fnd::Fields<QVDisInfosModel>& mapping();
};

// A service or a questionnaire entry.
class QVDisType {
 public:
  int ot = 0;
  std::string sid;
  std::string i;   // icon path under the image host
  std::string n;   // name
  std::string u;   // link
  std::string mp;  // "phone": the service asks for a bound phone
  std::string d;   // one-line description
  bool hasU = false;  // "u" came as a text (an empty one included)

  void setU(std::string value);

  static std::shared_ptr<QVDisType> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVDisType>> arrayFromJson(const fnd::Json& array);
  static const fnd::Fields<QVDisType>& mapping();
};

// A group of services.
class QVDisTypeGroup {
 public:
  int tid = 0;
  std::string tn;  // the group's name
  std::vector<std::shared_ptr<QVDisType>> ss;  // in server order; another kind than an array reads as none
  bool open = false;  // folded open (the older discovery page only)

  bool isOpen() const { return open; }
  void setSs(fnd::Json value);

  static std::shared_ptr<QVDisTypeGroup> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVDisTypeGroup>> arrayFromJson(const fnd::Json& array);
  static const fnd::Fields<QVDisTypeGroup>& mapping();
};
