// The finger detectors' scenes: held books from the shared book scene generator.
#pragma once

#include "../book/bookscene.h"

namespace fingerscene {
using namespace bookscene::held;
using bookscene::kBase;
using bookscene::kCot;
using bookscene::kPaper;
using bookscene::kSkin;
} // namespace fingerscene
