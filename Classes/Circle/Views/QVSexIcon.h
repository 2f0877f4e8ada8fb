#pragma once
// The sex icon beside a person's name in the circle's rows: 0 woman, 1 man. Any other code
// (never chosen) shows none, so that a reused row does not keep the last person's.
#include "ui/Image.h"

ui::ImagePtr QVSexIcon(int code);
