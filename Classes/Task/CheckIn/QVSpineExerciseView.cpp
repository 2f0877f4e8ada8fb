#include "QVSpineExerciseView.h"

BEXO_NIB(QVSpineExerciseView) { return QVCheckInPanel::build<QVSpineExerciseView>("脊椎操"); }

QVSpineExerciseView::~QVSpineExerciseView() = default;

std::shared_ptr<QVSpineExerciseView> QVSpineExerciseView::creatSpineExerciseView() { return ui::Nib::loadAs<QVSpineExerciseView>("QVSpineExerciseView"); }
