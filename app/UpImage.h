// The fingerprint image received by Up Image. Written by the Up Image worker, read by the dialog
// thread after the worker's CommandDone; kept until the next Up Image.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t IMAGE_BUF_SIZE = 240000;

extern std::uint8_t g_ImageBuf[IMAGE_BUF_SIZE]; // one byte per pixel, first row first, no padding
extern int g_nImageWidth;
extern int g_nImageHeight;
extern int g_nImageReceived; // image bytes received so far
