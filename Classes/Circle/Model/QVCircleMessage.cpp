#include "QVCircleMessage.h"

#include <algorithm>
#include <cmath>

#include "QVCircleRecord.h"
#include "QVCircleTime.h"
#include "QVRichText.h"
#include "RBAttributeLabel.h"
#include "ui/Application.h"
#include "ui/Label.h"

std::shared_ptr<QVCircleMessage> QVCircleMessage::fromJson(const fnd::Json& dict) {
  return circleRecordFromJson<QVCircleMessage>(dict);
}

std::vector<std::shared_ptr<QVCircleMessage>> QVCircleMessage::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVCircleMessage>(array);
}

std::string QVCircleMessage::pt() const { return QVCircleTime::relativeText(pt_); }

void QVCircleMessage::setPt(std::string digits) { pt_ = std::move(digits); }

void QVCircleMessage::setM(std::string_view text) {
  attributedText_ = QVRichText::attributedTextWithText(text, QVRichTextStyle::post());
}

void QVCircleMessage::setI(std::string paths) {
  i = std::move(paths);
  hasI_ = true;
}

void QVCircleMessage::setTi(fnd::Json value) { ti = value.is_array() ? std::move(value) : fnd::Json::array(); }

std::vector<std::string>& QVCircleMessage::photoArray() {
  if (photosMade_) return photoArray_;
  photosMade_ = true;
  if (!hasI_ && i.empty()) return photoArray_;  // a post that came without photos at all
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = i.find(',', from);
    photoArray_.push_back(i.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return photoArray_;
}

void QVCircleMessage::setPhotoArray(std::vector<std::string> photos) {
  photoArray_ = std::move(photos);
  photosMade_ = true;
}

ui::Size QVCircleMessage::CollectionSize() const {
  if (i.empty()) return {0, 0};
  const auto n = static_cast<int>(std::count(i.begin(), i.end(), ',')) + 1;
  if (n == 1) return {150, 150};
  if (n == 4) return {250, 250};
  const int columns = std::min(n, 3);
  const int rows = (n + 2) / 3;
  return {columns * 90.0 + (columns - 1) * 10.0, rows * 90.0 + (rows - 1) * 10.0};
}

std::string QVCircleMessage::tagsText() const {
  std::string tags;
  if (ti.is_array())
    for (const auto& info : ti) tags += "#" + fnd::textValue(info, "tn") + " - " + fnd::textValue(info, "tgd") + " ";
  return tags;
}

double QVCircleMessage::tagsHeight() {
  if (tagsHeight_) return *tagsHeight_;
  const std::string tags = tagsText();
  double h = 0;
  if (!tags.empty()) {
    // Measured as the cell's label lays them out, highlighted "#" included.
    auto label = std::make_shared<RBAttributeLabel>();
    label->setFont(ui::Font::system(kTagsFontSize));
    label->setNumberOfLines(0);
    label->configWithText(tags, {"#"});
    const double width = ui::Application::screenSize().width - 22;
    h = std::max(kTagsLineHeight, std::ceil(label->sizeThatFits({width, 1e9}).height));
  }
  tagsHeight_ = h;
  return h;
}

double QVCircleMessage::cellHeight() {
  if (cellHeight_ != 0) return cellHeight_;
  double h = 53;
  if (!attributedText_.empty()) {
    const double width = ui::Application::screenSize().width - 22;
    h += ui::textSize(attributedText_, {width, 1e9}, ui::Font::system(13)).height + 15;
  }
  h += i.empty() ? 5 : CollectionSize().height + 25;
  if (!ti.empty()) h += tagsHeight() + 5;
  h += 45;
  cellHeight_ = h;
  return h;
}

const fnd::Fields<QVCircleMessage>& QVCircleMessage::mapping() {
  using M = QVCircleMessage;
  static const fnd::Fields<M> fields{
      {"pp", &M::pp},   {"pn", &M::pn},     {"pt", &M::setPt}, {"pid", &M::pid}, {"m", &M::mapText},
      {"cid", &M::cid}, {"psex", &M::psex}, {"cc", &M::cc},    {"mseq", &M::mseq}, {"hp", &M::hp},
      {"de", &M::de},   {"pc", &M::pc},     {"i", &M::setI},   {"mid", &M::mid}, {"ti", &M::setTi},
  };
  return fields;
}
