#pragma once
// One emoticon of the table "face.plist": its code as written in texts, brackets included, and
// the name of its bundle image.
#include <string>

#include "foundation/Mapper.h"

class QVEmotions {
 public:
  std::string face_name;        // "[微笑]"
  std::string face_image_name;  // "face_01"

  // {"face_name": …, "face_image_name": …}, as the keyboard's broadcasts carry it.
  fnd::Json toJson() const;
  static QVEmotions fromJson(const fnd::Json& dict);

  bool operator==(const QVEmotions&) const = default;
  static const fnd::Fields<QVEmotions>& mapping();
};
