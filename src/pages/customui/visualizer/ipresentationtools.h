#pragma once

// Presentation tools of the Visualizer page that lie over or beside the live picture.
#include "customui/visualizer/icomparewidget.h"
#include "customui/visualizer/imagnifierframe.h"
#include "customui/visualizer/ireadassistframe.h"
#include "customui/visualizer/iselectpreviewwidget.h"
#include "customui/visualizer/ispotlightwidget.h"
