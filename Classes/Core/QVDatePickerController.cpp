#include "Core/QVDatePickerController.h"
