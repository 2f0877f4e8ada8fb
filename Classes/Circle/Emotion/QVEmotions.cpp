/*
 * Maps an emoticon to and from JSON through one field table, so toJson and fromJson use the same
 * keys, face_name and face_image_name.
 */
#include "Circle/Emotion/QVEmotions.h"

#include <nlohmann/json.hpp>

fnd::Json QVEmotions::toJson() const {
  fnd::Json out;
  fnd::toJson(*this, out);
  return out;
}

QVEmotions QVEmotions::fromJson(const fnd::Json& dict) { return fnd::map<QVEmotions>(dict); }

const fnd::Fields<QVEmotions>& QVEmotions::mapping() {
  using M = QVEmotions;
  static const fnd::Fields<M> fields{
      {"face_name", &M::face_name},
      {"face_image_name", &M::face_image_name},
  };
  return fields;
}
