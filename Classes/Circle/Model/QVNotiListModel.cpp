/*
 * Builds notice records from server dictionaries. mapping() sends "mc" through setMc into rich
 * text in the notice style and stores the "rt" digits raw. rt() formats them on each call, so the
 * text is relative to the moment it is read.
 */
#include "Circle/Model/QVNotiListModel.h"

#include "Circle/Model/QVCircleTime.h"
#include "Circle/Model/QVRichText.h"
#include "Core/QVCircleRecord.h"

std::shared_ptr<QVNotiListModel> QVNotiListModel::fromJson(const fnd::Json& dict) {
  return circleRecordFromJson<QVNotiListModel>(dict);
}

std::vector<std::shared_ptr<QVNotiListModel>> QVNotiListModel::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVNotiListModel>(array);
}

std::string QVNotiListModel::rt() const { return QVCircleTime::relativeText(rt_); }

void QVNotiListModel::setRt(std::string digits) { rt_ = std::move(digits); }

void QVNotiListModel::setMc(std::string_view text) {
  attributedText_ = QVRichText::attributedTextWithText(text, QVRichTextStyle::notice());
}

const fnd::Fields<QVNotiListModel>& QVNotiListModel::mapping() {
  using M = QVNotiListModel;
  // The notice's own text "rs" is stored as it comes; only "mc" becomes rich text.
  static const fnd::Fields<M> fields{
      {"mid", &M::mid},     {"mc", &M::mapText},    {"mi", &M::mi},     {"rt", &M::setRt},   {"rs", &M::rs},
      {"rerid", &M::rerid}, {"rersex", &M::rersex}, {"rern", &M::rern}, {"rerp", &M::rerp},
  };
  return fields;
}
