/*
 * Gives each device outcome a fixed text for logs, as a string literal the caller must not free.
 */
#include "platform/ivideodevice.h"

const char *videoDeviceErrorText(VideoDeviceError error)
{
    switch (error) {
    case VideoDeviceError::Ok:
        return "ok";
    case VideoDeviceError::NotFound:
        return "no such device";
    case VideoDeviceError::Busy:
        return "device busy";
    case VideoDeviceError::Lost:
        return "device lost";
    case VideoDeviceError::WouldBlock:
        return "no buffer ready";
    case VideoDeviceError::NotSupported:
        return "not supported";
    case VideoDeviceError::Io:
        return "input/output error";
    }
    // Reached only by a value outside the enumeration; without a default case the compiler can
    // warn about a forgotten one.
    return "unknown error";
}
