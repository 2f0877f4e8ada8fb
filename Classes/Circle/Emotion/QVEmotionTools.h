#pragma once
// The emoticon table, read from the bundle's "face.plist" once per process.
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "Circle/Emotion/QVEmotions.h"

class QVEmotionTools {
 public:
  // The bundle's table, in keyboard order; empty when the file is missing or unreadable.
  static const std::vector<QVEmotions>& defaultEmotions();
  // The first emoticon whose code is exactly `chs`; null when none.
  static const QVEmotions* emotionWithChs(std::string_view chs);
  static const QVEmotions* emotionWithChs(std::string_view chs, const std::vector<QVEmotions>& table);
  // The bundle's table held on to: another thread may read it while a new process reads afresh.
  static std::shared_ptr<const std::vector<QVEmotions>> sharedEmotions();

  // A table read afresh (the keyboard reads its own copy).
  static std::vector<QVEmotions> readTable(const std::filesystem::path& plist);
  static std::filesystem::path defaultTablePath();  // Resources/face.plist
};
