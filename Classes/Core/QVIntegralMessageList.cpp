/*
 * Builds notice records from the server's JSON and measures their cells. fromJson fills one record
 * through the field table of mapping(). arrayFromJson applies fromJson to each element of an
 * array. QVNoticeLinkAddress turns a record's link into the address a tap opens.
 */
#include "Core/QVIntegralMessageList.h"

#include "Core/QVLinkEscaping.h"
#include "ui/Application.h"
#include "ui/Label.h"

double QVIntegralMessageList::cellHeight() const {
  // The 72 and 40 together make the 112 points the text is narrower than the screen; a 375-point
  // screen wraps the text at 263.
  const double width = ui::Application::screenSize().width - 72 - 40;
  return ui::textSize(c, ui::Font::system(14), {width, 1e9}).height + 62;
}

std::shared_ptr<QVIntegralMessageList> QVIntegralMessageList::fromJson(const fnd::Json& dict) {
  auto record = std::make_shared<QVIntegralMessageList>();
  fnd::mapInto(*record, dict);
  return record;
}

std::vector<std::shared_ptr<QVIntegralMessageList>> QVIntegralMessageList::arrayFromJson(const fnd::Json& array) {
  std::vector<std::shared_ptr<QVIntegralMessageList>> out;
  // Input that is not an array gives an empty list, not an error.
  if (!fnd::mapping_detail::isArray(array)) return out;
  const std::size_t n = fnd::mapping_detail::arraySize(array);
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) out.push_back(fromJson(fnd::mapping_detail::arrayElement(array, k)));
  return out;
}

const fnd::Fields<QVIntegralMessageList>& QVIntegralMessageList::mapping() {
  using M = QVIntegralMessageList;
  static const fnd::Fields<M> fields{
      {"i", &M::i}, {"u", &M::u}, {"c", &M::c}, {"coin", &M::coin}, {"t", &M::t},
  };
  return fields;
}

std::string QVNoticeLinkAddress(const QVIntegralMessageList& notice) {
  if (notice.u.empty()) return {};
  return QVAbsoluteLink(notice.u);
}
