/*
 * Supplies the eye-exercise player's four steps as index-matched tables of animation names,
 * seconds per step and instruction texts, and ticks its countdown. Each tick lowers `timelong` by
 * one and shows what is left; at zero the step on screen is handed to `advanceFrom`.
 */
#include "Task/CheckIn/QVEyeExerciseController.h"

QVEyeExerciseController::QVEyeExerciseController() : QVExercisePlayerController("眼睛保健操") {}

QVEyeExerciseController::~QVEyeExerciseController() = default;

const std::vector<std::string>& QVEyeExerciseController::gifArray() {
  static const std::vector<std::string> gifs{"eye01", "eye02", "eye03", "eye04"};
  return gifs;
}

const std::vector<std::string>& QVEyeExerciseController::countdownArr() {
  static const std::vector<std::string> seconds{"20", "20", "60", "60"};
  return seconds;
}

const std::vector<std::string>& QVEyeExerciseController::bottomTextArray() {
  static const std::vector<std::string> texts{
      "洁净双手，闭上双眼，双手大拇指轻搭在太阳穴上，用其余手指指端轻轻、慢慢按压眼部10次，也可以旋转轻揉10圈。",
      "以一手的拇指和食指捏住双眼的内眼角，提拉十次。",
      "用双手食指轻轻触探上眼眶的骨头，在眼眶骨的正中最高点轻轻按压1分钟。",
      "用两个中指触探下眼眶最靠下部分，是承泣穴，轻轻按摩承泣穴1分钟。",
  };
  return texts;
}

// The text shows the value after the decrement: a step started at 20 first shows 19, and the
// twentieth tick reaches 0 and advances.
void QVEyeExerciseController::timeFireMethod() {
  --timelong;
  showCountdown("还剩(" + std::to_string(timelong) + "秒)");
  if (timelong != 0) return;
  advanceFrom(stepOnScreen());
}
