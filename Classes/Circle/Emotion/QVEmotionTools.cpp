#include "Circle/Emotion/QVEmotionTools.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "foundation/PropertyList.h"

std::filesystem::path QVEmotionTools::defaultTablePath() { return fnd::Paths::resources() / "face.plist"; }

std::vector<QVEmotions> QVEmotionTools::readTable(const std::filesystem::path& plist) {
  const std::optional<fnd::Json> table = fnd::readPropertyList(plist);
  if (!table || !table->is_array()) return {};
  return fnd::mapArray<QVEmotions>(*table);
}

namespace {

std::optional<std::vector<QVEmotions>>& cachedTable() {
  static std::optional<std::vector<QVEmotions>> table;
  return table;
}

// A new process reads the table afresh (tests swap bundles between cases).
const bool registered = fnd::registerProcessReset(fnd::ResetLayer::App, [] { cachedTable().reset(); });

}  // namespace

const std::vector<QVEmotions>& QVEmotionTools::defaultEmotions() {
  auto& table = cachedTable();
  if (!table) table = readTable(defaultTablePath());
  return *table;
}

const QVEmotions* QVEmotionTools::emotionWithChs(std::string_view chs) {
  for (const QVEmotions& e : defaultEmotions())
    if (e.face_name == chs) return &e;
  return nullptr;
}
