/*
 * Writes an 8-bit grey bitmap. BuildBmpHeader zero-fills the 1078 header bytes and sets the size
 * fields and a grey palette. WriteBmpFile then streams that header and the pixel rows, each padded
 * to BmpStride, through one CAtomicFileWriter. It commits only when every write succeeded, and
 * copies the writer's reason into *pError otherwise.
 */
#include "files/BmpFile.h"

#include <cstring>

#include "files/TemplateFile.h"

namespace {

void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Little-endian, as the bitmap format stores numbers: 1078 (0x436) becomes 36 04 00 00.
void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

int BmpStride(int width)
{
    // Rounds up to a multiple of 4: width 257 gives 260, width 256 stays 256.
    return width % 4 == 0 ? width : width + (4 - width % 4);
}

void BuildBmpHeader(std::uint8_t (&header)[BMP_PIXEL_OFFSET], int width, int height)
{
    std::memset(header, 0, sizeof header);
    // File header; bfSize stays 0.
    header[0] = 'B';
    header[1] = 'M';
    // bfOffBits at bytes 10 to 13 points past the palette to the first pixel row.
    Put32(header + 10, static_cast<std::uint32_t>(BMP_PIXEL_OFFSET));
    // Info header; a positive height means bottom-up rows.
    std::uint8_t* info = header + BMP_FILE_HEADER_SIZE;
    Put32(info + 0, static_cast<std::uint32_t>(BMP_INFO_HEADER_SIZE));
    Put32(info + 4, static_cast<std::uint32_t>(width));
    Put32(info + 8, static_cast<std::uint32_t>(height));
    Put16(info + 12, 1); // planes
    Put16(info + 14, 8); // bits per pixel
    // Compression BI_RGB, image size, resolution and colour counts all 0.
    // Linear grey palette: blue, green, red, reserved.
    std::uint8_t* palette = info + BMP_INFO_HEADER_SIZE;
    // The reserved fourth byte of each entry keeps the 0 from the memset.
    for (int i = 0; i < 256; ++i) {
        palette[4 * i + 0] = static_cast<std::uint8_t>(i);
        palette[4 * i + 1] = static_cast<std::uint8_t>(i);
        palette[4 * i + 2] = static_cast<std::uint8_t>(i);
    }
}

bool WriteBmpFile(const char* path, const std::uint8_t* pixels, int width, int height,
                  std::string* pError)
{
    if (width <= 0 || height <= 0 || !path) {
        if (pError)
            *pError = "invalid image size";
        return false;
    }
    std::uint8_t header[BMP_PIXEL_OFFSET];
    BuildBmpHeader(header, width, height);
    const std::uint8_t padding[3] = {0, 0, 0};
    // Between 0 and 3 zero bytes after each row; width 257 gives 3.
    const std::size_t padCount = static_cast<std::size_t>(BmpStride(width) - width);

    CAtomicFileWriter writer;
    bool ok = writer.Open(path) && writer.Write(header, sizeof header);
    // Rows go out last first, since the positive height in the header declares bottom-up storage.
    for (int row = height - 1; ok && row >= 0; --row) {
        ok = writer.Write(pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(width),
                          static_cast<std::size_t>(width));
        if (ok && padCount != 0)
            ok = writer.Write(padding, padCount);
    }
    // Commit runs only when Open and every Write succeeded. Otherwise the writer's destructor
    // aborts it and removes the temporary file.
    ok = ok && writer.Commit();
    if (!ok && pError)
        *pError = writer.ErrorText();
    return ok;
}
