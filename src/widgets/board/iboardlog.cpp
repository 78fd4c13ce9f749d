/*
 * Defines the lcBoard logging category, once for the whole program.
 */
#include "board/iboardlog.h"

Q_LOGGING_CATEGORY(lcBoard, "pallarix.board")
