#include "QVTakephotosFruitView.h"

BEXO_NIB(QVTakephotosFruitView) { return QVCheckInPanel::build<QVTakephotosFruitView>("拍水果"); }

QVTakephotosFruitView::~QVTakephotosFruitView() = default;

std::shared_ptr<QVTakephotosFruitView> QVTakephotosFruitView::createTakePhotosFruitView() { return ui::Nib::loadAs<QVTakephotosFruitView>("QVTakephotosFruitView"); }
