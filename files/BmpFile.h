// The bitmap file of an uploaded fingerprint image: 8-bit grey, 256-entry grey palette,
// rows stored bottom-up, each padded with zero bytes to a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t BMP_FILE_HEADER_SIZE = 14;
constexpr std::size_t BMP_INFO_HEADER_SIZE = 40;
constexpr std::size_t BMP_PALETTE_SIZE = 256 * 4;
constexpr std::size_t BMP_PIXEL_OFFSET =
    BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE + BMP_PALETTE_SIZE; // 1078

// Bytes per stored row: width rounded up to a multiple of 4.
int BmpStride(int width);

// Fills the 1078 bytes of file header, info header and palette for an image of that size.
void BuildBmpHeader(std::uint8_t (&header)[BMP_PIXEL_OFFSET], int width, int height);

// Writes pixels (height rows of width bytes, first row first) as a bitmap file at path.
// True only when the whole file was written and put in place; false when width or height is
// not positive, or the file cannot be created, written, flushed or closed (a file that existed
// before is then left as it was). *pError (if given) receives the system's reason.
bool WriteBmpFile(const char* path, const std::uint8_t* pixels, int width, int height,
                  std::string* pError = nullptr);
