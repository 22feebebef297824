/*
 * Turns a port text into the device path to open, by a leading-slash test.
 */
#include "serial/PortPath.h"

std::string PortDevicePath(const std::string& text)
{
    // rfind from position 0 only looks at the first character, so "dev/ttyS0" becomes
    // "/dev/dev/ttyS0".
    return text.rfind('/', 0) == 0 ? text : "/dev/" + text;
}
