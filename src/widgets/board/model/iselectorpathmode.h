#pragma once

#include "board/path/iselectorpathmode.h"
