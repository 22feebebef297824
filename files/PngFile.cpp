/*
 * Chooses between PNG and bitmap by the file ending, and writes PNG. The image is encoded whole in
 * memory with libpng's simplified API, then stored through CAtomicFileWriter, so a failed encode
 * never touches the target.
 */
#include "files/PngFile.h"

#include <png.h>

#include <vector>

#include "files/BmpFile.h"
#include "files/AtomicFile.h"

bool IsPngFileName(const std::string& path)
{
    // n is 4, and a name must be longer than that: ".png" alone is refused, "a.PNG" is accepted.
    static constexpr char kEnd[] = ".png";
    constexpr std::size_t n = sizeof kEnd - 1;
    if (path.size() <= n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = path[path.size() - n + i];
        // Only ASCII capitals are lowered before comparing.
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kEnd[i])
            return false;
    }
    return true;
}

bool WritePngFile(const char* path, const std::uint8_t* pixels, int width, int height,
                  std::string* pError)
{
    auto fail = [pError](const std::string& why) {
        if (pError)
            *pError = why;
        return false;
    };
    if (width <= 0 || height <= 0 || !path || !pixels)
        return fail("invalid image size");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_GRAY;
    // Encoded whole in memory first, so that the file is either all of it or untouched: once
    // to learn the size, once into a buffer of that size.
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only stores the needed byte count in size. A row stride of width
    // means the rows are packed with no padding.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, width, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        return fail("PNG: " + why);
    }
    std::vector<std::uint8_t> bytes(size);
    // This pass encodes into the buffer and sets size to the bytes actually produced.
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, width, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        return fail("PNG: " + why);
    }
    CAtomicFileWriter writer;
    if (!writer.Open(path) || !writer.Write(bytes.data(), size) || !writer.Commit())
        return fail(writer.ErrorText());
    return true;
}

bool WriteImageFile(const char* path, const std::uint8_t* pixels, int width, int height,
                    std::string* pError)
{
    // A null path falls through to WriteBmpFile, which reports it as an invalid image size.
    if (path && IsPngFileName(path))
        return WritePngFile(path, pixels, width, height, pError);
    return WriteBmpFile(path, pixels, width, height, pError);
}
