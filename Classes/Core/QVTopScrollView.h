#pragma once
// A banner: its image path below the image host and the address it opens.
#include "foundation/Mapper.h"

#include <string>

class QVTopScrollView {
 public:
  std::string i;
  std::string u;

  static const fnd::Fields<QVTopScrollView>& mapping();
};
