#pragma once

#include "board/path/ipatherasemode.h"
