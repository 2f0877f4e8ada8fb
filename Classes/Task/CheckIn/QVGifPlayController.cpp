/*
 * Supplies the spine-exercise player's four steps as index-matched tables of animation names,
 * seconds per repetition, repetition counts and instructions, and runs each step as repeated
 * countdowns. `beginStep` sets how many repetitions remain after the current one. Each tick lowers
 * the seconds; at zero it either reloads the same step's seconds or, when none remain, moves on
 * through `advanceFrom`.
 */
#include "Task/CheckIn/QVGifPlayController.h"

#include <nlohmann/json.hpp>

#include "foundation/Json.h"

#include <algorithm>

QVGifPlayController::QVGifPlayController() : QVExercisePlayerController("颈椎操") {}

QVGifPlayController::~QVGifPlayController() = default;

const std::vector<std::string>& QVGifPlayController::gifArray() {
  static const std::vector<std::string> gifs{"spine01", "spine02", "spine03", "spine04"};
  return gifs;
}

const std::vector<std::string>& QVGifPlayController::countdownArr() {
  static const std::vector<std::string> seconds{"13", "16", "10", "10"};
  return seconds;
}

const std::vector<std::string>& QVGifPlayController::repeatTimes() {
  static const std::vector<std::string> times{"16", "10", "16", "16"};
  return times;
}

const std::vector<std::string>& QVGifPlayController::bottomTextArray() {
  static const std::vector<std::string> texts{
      "直立，两脚分开，与肩同宽，两手叉腰；吸气，同时缓慢低头，尽量使下巴抵至胸骨，屏住呼吸3秒钟，呼气回复至中立位；"
      "再吸气，颈部缓慢后伸，尽量使目光可与天花板相垂直，屏住呼吸3秒钟，呼气还原；重复16次。",
      "直立，两脚分开，与肩同宽，两手叉腰；吸气，颈部缓慢向左侧侧屈，尽量使耳廓触及同侧肩部，屏住呼吸3秒钟，呼气还原，"
      "接着吸气，以同样方式向右侧屈。重复10次。",
      "直立，两脚分开，与肩同宽，双手在身体两侧平举，吸气，双手缓慢用力向后扩展至极限，呼气，逐渐放松上肢回复至中立位，"
      "重复16次。",
      "直立，两脚分开，与肩同宽，双手尽量向上伸展，手心向前，吸气，双手缓慢向后用力伸展背部，胸背部向后伸展至极限，呼气，"
      "逐渐放松上肢回复至中立位，重复16次。",
  };
  return texts;
}

void QVGifPlayController::beginStep(int step) {
  QVExercisePlayerController::beginStep(step);
  // The repetition starting now is one of the step's own: "16" repetitions leave 15 to come.
  const auto& times = repeatTimes();
  // An out-of-range step gives 0 repetitions, clamped to none left, so the step runs its seconds
  // once.
  const int repetitions =
      step >= 0 && std::size_t(step) < times.size() ? int(fnd::intValue(fnd::Json(times[std::size_t(step)]))) : 0;
  lastTimes_ = std::max(repetitions - 1, 0);
}

void QVGifPlayController::timeFireMethod() {
  --timelong;
  showCountdown("还剩" + std::to_string(lastTimes_) + "次 (" + std::to_string(timelong) + "秒)");
  if (timelong != 0) return;
  // Example, step 0: 16 repetitions of 13 seconds leave 15 to come; each zero lowers that count
  // and reloads 13 seconds, so the step lasts 16 × 13 = 208 seconds before advancing.
  if (lastTimes_ != 0) {
    --lastTimes_;
    timelong = secondsOf(stepOnScreen());
    return;
  }
  advanceFrom(stepOnScreen());
}
