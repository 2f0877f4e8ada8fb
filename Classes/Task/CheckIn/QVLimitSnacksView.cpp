#include "QVLimitSnacksView.h"

BEXO_NIB(QVLimitSnacksView) { return QVCheckInPanel::build<QVLimitSnacksView>("少吃零食"); }

QVLimitSnacksView::~QVLimitSnacksView() = default;

std::shared_ptr<QVLimitSnacksView> QVLimitSnacksView::CreatLimitSnacksView() { return ui::Nib::loadAs<QVLimitSnacksView>("QVLimitSnacksView"); }
