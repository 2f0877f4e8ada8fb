#include "QVMendStayUpView.h"

BEXO_NIB(QVMendStayUpView) { return QVCheckInPanel::build<QVMendStayUpView>("不熬夜"); }

QVMendStayUpView::~QVMendStayUpView() = default;

std::shared_ptr<QVMendStayUpView> QVMendStayUpView::CreatMendStayUpView() { return ui::Nib::loadAs<QVMendStayUpView>("QVMendStayUpView"); }
