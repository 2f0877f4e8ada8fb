/*
 * Builds comment records from server dictionaries through the field table in mapping(). That table
 * sends the raw text through setCom into rich text and keeps the time digits raw until ct()
 * formats them. cellHeight() measures that rich text once and caches the result.
 */
#include "Circle/Model/QVCommentModel.h"

#include "Circle/Model/QVCircleTime.h"
#include "Circle/Model/QVRichText.h"
#include "Core/QVCircleRecord.h"
#include "ui/Application.h"
#include "ui/Label.h"

std::shared_ptr<QVCommentModel> QVCommentModel::fromJson(const fnd::Json& dict) {
  return circleRecordFromJson<QVCommentModel>(dict);
}

std::vector<std::shared_ptr<QVCommentModel>> QVCommentModel::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVCommentModel>(array);
}

std::string QVCommentModel::ct() const { return QVCircleTime::relativeText(ct_); }

void QVCommentModel::setCt(std::string digits) { ct_ = std::move(digits); }

void QVCommentModel::setCom(std::string_view text) {
  attributedText_ = QVRichText::attributedTextWithText(text, QVRichTextStyle::comment());
}

double QVCommentModel::cellHeight() {
  // Zero means not yet measured. A measured height is at least 60 + 0 + 15 = 75, so the cache
  // never mistakes a real height for zero. setCellHeight(0) forces a new measurement.
  if (cellHeight_ != 0) return cellHeight_;
  const double width = ui::Application::screenSize().width - 20;
  // An empty comment measures 0 and still gets the 15.
  const double text = attributedText_.empty() ? 0 : ui::textSize(attributedText_, {width, 1e9}, ui::Font::system(15)).height;
  // Example: on a 375-wide screen the text wraps at 355, and a 36-high text gives 60 + 36 + 15 =
  // 111.
  cellHeight_ = 60 + text + 15;
  return cellHeight_;
}

const fnd::Fields<QVCommentModel>& QVCommentModel::mapping() {
  using M = QVCommentModel;
  // Server keys, each bound to a field or a setter. "com" goes through mapText into rich text, and
  // "ct" through setCt, which stores the digits unformatted.
  static const fnd::Fields<M> fields{
      {"cid", &M::cid},   {"com", &M::mapText}, {"cerid", &M::cerid}, {"cersex", &M::cersex}, {"cern", &M::cern},
      {"cerp", &M::cerp}, {"rid", &M::rid},     {"rn", &M::rn},       {"ct", &M::setCt},
  };
  return fields;
}
