#include "files/PngFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstring>

#include "files/BmpFile.h"
#include "files/TemplateFile.h"

bool IsPngFileName(const std::string& path)
{
    static constexpr char kEnd[] = ".png";
    constexpr std::size_t n = sizeof kEnd - 1;
    if (path.size() <= n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = path[path.size() - n + i];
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
    QImage picture(width, height, QImage::Format_Grayscale8);
    if (picture.isNull())
        return fail("invalid image size");
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), pixels + std::size_t(y) * std::size_t(width),
                    static_cast<std::size_t>(width));
    // Encoded whole in memory first, so that the file is either all of it or untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return fail("PNG");
    CAtomicFileWriter writer;
    if (!writer.Open(path) || !writer.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
        !writer.Commit())
        return fail(writer.ErrorText());
    return true;
}

bool WriteImageFile(const char* path, const std::uint8_t* pixels, int width, int height,
                    std::string* pError)
{
    if (path && IsPngFileName(path))
        return WritePngFile(path, pixels, width, height, pError);
    return WriteBmpFile(path, pixels, width, height, pError);
}
