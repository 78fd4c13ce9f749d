#pragma once

#include "board/path/itextpathmode.h"
