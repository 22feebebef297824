// The synthetic fingerprint image of a virtual finger: dark ridges on a light ground inside an
// oval finger outline, from a sine of a distorted elliptic field with a finger-specific centre,
// swirl and waviness.
#include "sim/SimulatedModule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sim {

namespace {

// A deterministic number in [-1, 1] for (finger, salt).
double Unit(int finger, int salt)
{
    std::uint32_t x = static_cast<std::uint32_t>(finger) * 0x9E3779B1u + static_cast<std::uint32_t>(salt) * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    return (x & 0xFFFFFF) / double(0xFFFFFF) * 2.0 - 1.0;
}

} // namespace

std::vector<std::uint8_t> SimulatedModule::FingerImage(int finger, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * height);
    const double w = width, h = height;
    const double cx = w * (0.5 + 0.10 * Unit(finger, 1));
    const double cy = h * (0.45 + 0.10 * Unit(finger, 2));
    const double period = 7.5 + 1.5 * Unit(finger, 3);  // ridge spacing in pixels
    const double k = 2.0 * M_PI / period;
    const double stretch = 1.25 + 0.25 * Unit(finger, 4); // elliptic field, taller than wide
    const double swirl = std::round(2.0 * Unit(finger, 5)); // whorl turns: -2..2
    const double waveAmp = 3.0 + 2.0 * Unit(finger, 6);
    const double waveFreq = 0.035 + 0.01 * Unit(finger, 7);
    const double wavePhase = M_PI * Unit(finger, 8);
    const double tilt = 0.25 * Unit(finger, 9);
    const int pattern = finger % 3; // 0 whorl, 1 loop, 2 arch
    const double archHeight = h * (0.18 + 0.06 * Unit(finger, 10));
    const double archWidth = w * (0.22 + 0.05 * Unit(finger, 11));
    const double loopRadius = w * (0.26 + 0.04 * Unit(finger, 12));
    const double ox = w * 0.5, oy = h * 0.5;             // finger outline centre
    const double rx = w * 0.46, ry = h * 0.47;           // outline radii

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double ex = (x - ox) / rx, ey = (y - oy) / ry;
            const double outline = ex * ex + ey * ey;
            std::uint8_t value = 250;
            if (outline < 1.0) {
                double dx = x - cx, dy = y - cy;
                const double tx = dx * std::cos(tilt) - dy * std::sin(tilt);
                const double ty = dx * std::sin(tilt) + dy * std::cos(tilt);
                const double r = std::sqrt(tx * tx + (ty / stretch) * (ty / stretch));
                const double angle = std::atan2(ty, tx);
                const double wave = waveAmp * std::sin(waveFreq * (x + y) + wavePhase);
                // Arch lines: rows bent upwards over the core.
                const double arch = ty + archHeight * std::exp(-(tx * tx) / (archWidth * archWidth));
                double field;
                if (pattern == 0) { // whorl
                    field = r;
                } else { // loop (rings near the core fading into arches) or plain arch
                    const double q = r / loopRadius;
                    const double blend = pattern == 1 ? std::exp(-q * q * q * q) : 0.0;
                    field = blend * r + (1.0 - blend) * (arch + loopRadius);
                }
                const double phase = k * (field + wave) + (pattern == 0 ? swirl * angle : 0.0);
                const double ridge = 0.5 + 0.5 * std::sin(phase);     // 1 on a ridge
                const double edge = std::clamp((1.0 - outline) * 6.0, 0.0, 1.0); // fade at the rim
                const double grain = 6.0 * Unit(finger * 131 + x, y);   // a little sensor grain
                const double grey = 235.0 - 190.0 * ridge * edge + grain;
                value = static_cast<std::uint8_t>(std::clamp(grey, 0.0, 255.0));
            }
            image[static_cast<std::size_t>(y) * width + x] = value;
        }
    }
    return image;
}

} // namespace sim
