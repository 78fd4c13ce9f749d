#pragma once

#include "board/path/ipencilpathmode.h"
