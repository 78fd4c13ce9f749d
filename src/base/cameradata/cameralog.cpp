/*
 * Supplies the one definition behind the header's declaration of lcCamera.
 */
#include "cameradata/cameralog.h"

Q_LOGGING_CATEGORY(lcCamera, "pallarix.camera")
