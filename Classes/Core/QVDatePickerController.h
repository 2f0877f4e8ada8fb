#pragma once
// A screen with nothing of its own beyond the platform's view loading; nothing opens it.
#include "ui/ViewController.h"

class QVDatePickerController : public ui::ViewController {};
