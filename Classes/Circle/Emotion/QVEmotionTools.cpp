/*
 * Reads the emoticon table from face.plist in the resources and caches one copy per process behind
 * a shared pointer, which each app-layer process reset clears. Lookups by code search that cached
 * copy, or any table passed in.
 */
#include "Circle/Emotion/QVEmotionTools.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "foundation/Paths.h"
#include "foundation/ProcessReset.h"
#include "foundation/PropertyList.h"

std::filesystem::path QVEmotionTools::defaultTablePath() { return fnd::Paths::resources() / "face.plist"; }

std::vector<QVEmotions> QVEmotionTools::readTable(const std::filesystem::path& plist) {
  const std::optional<fnd::Json> table = fnd::readPropertyList(plist);
  // A missing file, an unreadable file or one that is not an array gives an empty table instead of
  // an error.
  if (!table || !table->is_array()) return {};
  return fnd::mapArray<QVEmotions>(*table);
}

namespace {

std::shared_ptr<const std::vector<QVEmotions>>& cachedTable() {
  static std::shared_ptr<const std::vector<QVEmotions>> table;
  return table;
}

// A new process reads the table afresh (tests swap bundles between cases).
const bool registered = fnd::registerProcessReset(fnd::ResetLayer::App, [] { cachedTable().reset(); });

}  // namespace

std::shared_ptr<const std::vector<QVEmotions>> QVEmotionTools::sharedEmotions() {
  auto& table = cachedTable();
  // Filled on the first call. A table that was read empty stays cached as empty until the next
  // reset.
  if (!table) table = std::make_shared<const std::vector<QVEmotions>>(readTable(defaultTablePath()));
  return table;
}

// The reference points into the cached vector, which lives only until the next reset. A caller
// that must outlive a reset should keep sharedEmotions() instead.
const std::vector<QVEmotions>& QVEmotionTools::defaultEmotions() { return *sharedEmotions(); }

const QVEmotions* QVEmotionTools::emotionWithChs(std::string_view chs) { return emotionWithChs(chs, defaultEmotions()); }

const QVEmotions* QVEmotionTools::emotionWithChs(std::string_view chs, const std::vector<QVEmotions>& table) {
  for (const QVEmotions& e : table)
    if (e.face_name == chs) return &e;
  return nullptr;
}
