#include "QVEyeExercisesView.h"

BEXO_NIB(QVEyeExercisesView) { return QVCheckInPanel::build<QVEyeExercisesView>("眼保健操"); }

QVEyeExercisesView::~QVEyeExercisesView() = default;

std::shared_ptr<QVEyeExercisesView> QVEyeExercisesView::creatExercisesView() { return ui::Nib::loadAs<QVEyeExercisesView>("QVEyeExercisesView"); }
