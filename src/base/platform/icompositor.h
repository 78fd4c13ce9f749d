#pragma once

// Whether a compositing manager runs on the X display: without one, the clear pixels of a
// translucent window show black. Asked afresh at each call (a compositor can start or stop
// while the program runs). True on platforms other than xcb, which compose the program's
// windows themselves. GUI thread only.
bool compositingManagerRunning();
