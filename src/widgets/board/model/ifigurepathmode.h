#pragma once

#include "board/path/ifigurepathmode.h"
