#include "QVDatePickerController.h"
