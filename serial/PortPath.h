// The device a port text names, shared by the window and the command line.
#pragma once

#include <string>

// An absolute path as it stands, else the name under /dev ("ttyUSB0" is /dev/ttyUSB0).
std::string PortDevicePath(const std::string& text);
