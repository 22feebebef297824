// The PNG file of an uploaded fingerprint image (8-bit grey), and the choice between PNG and
// bitmap by the file name. Shared by the window and the command line; both write through the
// atomic writer (files/AtomicFile.h), so a PNG is made like a bitmap: 0600 when new, never
// through a FIFO, device or link, the whole file or nothing.
//
// libpng's encoder, no Qt: a program that writes PNG files loads no graphics libraries for
// it. Callable from any thread.
#pragma once

#include <cstdint>
#include <string>

// Whether the name ends in ".png" (any case) after at least one character.
bool IsPngFileName(const std::string& path);

// Writes pixels (height rows of width bytes, first row first) as an 8-bit grey PNG at path.
// True only when the whole file was written and put in place; false when width or height is not
// positive, the image cannot be encoded, or the file cannot be written (a file that existed
// before is then left as it was). *pError (if given) receives the reason.
bool WritePngFile(const char* path, const std::uint8_t* pixels, int width, int height,
                  std::string* pError = nullptr);

// PNG when the name ends in ".png", otherwise the bitmap file of files/BmpFile.h, as the save
// dialogs have always written a name without that ending.
bool WriteImageFile(const char* path, const std::uint8_t* pixels, int width, int height,
                    std::string* pError = nullptr);
