#pragma once
// A circle of the circle tab, and a circle on a user's trends page (typed task infos).
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Circle/Model/QVMineTaskInfo.h"
#include "foundation/Mapper.h"

class QVCircleModel {
 public:
  std::string cn;  // name, the tab's title
  std::string tids;
  std::string image;  // title image path
  std::string cinitial;
  int cid = 0;
  fnd::Json ti = fnd::Json::array();  // task-info dictionaries; another kind reads as empty

  void setTi(fnd::Json value);

  static std::shared_ptr<QVCircleModel> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVCircleModel>> arrayFromJson(const fnd::Json& array);
  static const fnd::Fields<QVCircleModel>& mapping();
};

class QVMineTitle {
 public:
  std::string cn;
  std::string tids;
  std::string image;
  std::string cinitial;
  int cid = 0;
  std::vector<QVMineTaskInfo> ti;

  static std::shared_ptr<QVMineTitle> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVMineTitle>> arrayFromJson(const fnd::Json& array);
  static const fnd::Fields<QVMineTitle>& mapping();
};
