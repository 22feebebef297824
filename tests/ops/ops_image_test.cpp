// Up Image on a session: the image arrives whole with its dimensions; one that cannot fit is
// refused and the rest of it dropped.
#include <gtest/gtest.h>

#include <algorithm>

#include "ops/Image.h"
#include "protocol/Commands.h"
#include "support/OpsModule.h"

using namespace opstest;
using ops::Outcome;

// Each size runs on a freshly connected module: the acceptance callback must run once with the
// width in wDat and the height in wDat2, and every progress call must report the full pixel count
// as its total.
TEST(OpsImage, ImageArrivesWholeWithItsDimensions)
{
    struct Size
    {
        int width, height;
    };
    // The sizes cover a large image, a total that is not a multiple of the packet size (250 x 7 =
    // 1750) and a single pixel.
    for (const Size size : {Size{256, 288}, Size{250, 7}, Size{1, 1}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        OpsModule m("KT06");
        ASSERT_TRUE(m.Connect());
        m.module.SetImageSize(size.width, size.height);
        const std::size_t total = static_cast<std::size_t>(size.width) * size.height;

        int accepted = 0;
        std::size_t packets = 0, last = 0;
        ops::FingerImage image;
        const ops::Answer answer = ops::UpImage(
            m.session, &image,
            [&](const ops::Answer& a) {
                ++accepted;
                EXPECT_EQ(a.wDat, size.width);
                EXPECT_EQ(a.wDat2, size.height);
                return true;
            },
            [&](std::size_t received, std::size_t of) {
                ++packets;
                last = received;
                EXPECT_EQ(of, total);
            });
        ASSERT_EQ(answer.outcome, Outcome::Done) << answer.reason;
        EXPECT_EQ(image.nWidth, size.width);
        EXPECT_EQ(image.nHeight, size.height);
        // The pixels must equal the simulated module's image of finger 1 at this size.
        EXPECT_EQ(image.pixels, sim::SimulatedModule::FingerImage(1, size.width, size.height));
        EXPECT_EQ(accepted, 1);
        // Ceiling division: 256 x 288 = 73728 pixels take 149 packets (148 full, then 24 pixels),
        // 1750 take 4, and 1 takes 1.
        EXPECT_EQ(packets, (total + 497) / 498); // 498 pixels a packet
        EXPECT_EQ(last, total);
        EXPECT_TRUE(m.LineIsClean());
    }
}

// 600 x 401 = 240600 bytes must be refused with RESULT_INVALID_PARAMETER, leaving the image at
// width 0 with no pixels, and a clean line shows the remaining data was drained.
TEST(OpsImage, ImageLargerThanTheBufferIsRefusedAndDrained)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    m.module.SetImageSize(600, 401); // 240600 bytes
    ops::FingerImage image;
    const ops::Answer answer = ops::UpImage(m.session, &image, nullptr, nullptr);
    EXPECT_EQ(answer.outcome, Outcome::Refused);
    EXPECT_EQ(answer.wDat, RESULT_INVALID_PARAMETER);
    EXPECT_EQ(image.nWidth, 0);
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_TRUE(m.LineIsClean());
}

// Into a buffer of the caller's: the image fills it from the start and leaves the rest alone;
// one larger than the buffer is refused after the acceptance was seen, the buffer untouched.
TEST(OpsImage, IntoACallersBufferUpToItsCapacity)
{
    constexpr int width = 40, height = 30;
    constexpr std::size_t total = width * height;
    // The capacity is either exactly the image or one byte short; the buffer is 16 bytes longer
    // than the image and filled with 0xAB, so any write beyond what is allowed shows up.
    for (const std::size_t capacity : {total, total - 1}) {
        SCOPED_TRACE(capacity);
        OpsModule m("KT06");
        ASSERT_TRUE(m.Connect());
        m.module.SetImageSize(width, height);
        std::vector<std::uint8_t> buffer(total + 16, 0xAB);
        int accepted = 0;
        const ops::Answer answer = ops::UpImageInto(
            m.session, buffer.data(), capacity,
            [&](const ops::Answer& a) {
                ++accepted;
                EXPECT_EQ(a.wDat, width);
                EXPECT_EQ(a.wDat2, height);
                return true;
            },
            nullptr);
        EXPECT_EQ(accepted, 1);
        const auto image = sim::SimulatedModule::FingerImage(1, width, height);
        if (capacity == total) {
            ASSERT_EQ(answer.outcome, Outcome::Done) << answer.reason;
            EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
        } else {
            EXPECT_EQ(answer.outcome, Outcome::Refused);
            EXPECT_EQ(answer.wDat, RESULT_INVALID_PARAMETER);
            EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + total, [](std::uint8_t v) { return v == 0xAB; }));
        }
        // In both cases the bytes after the image must keep 0xAB.
        EXPECT_TRUE(std::all_of(buffer.begin() + total, buffer.end(), [](std::uint8_t v) { return v == 0xAB; }));
        EXPECT_TRUE(m.LineIsClean());
    }
}

// The injected fault makes the module answer Up Image as unsupported in its response; the outcome
// must be Unsupported, with no pixels stored.
TEST(OpsImage, AModuleWithoutUpImageAnswersUnsupported)
{
    OpsModule m("KT06");
    ASSERT_TRUE(m.Connect());
    sim::FaultSpec fault;
    fault.kind = sim::FaultKind::Unsupported;
    fault.phase = sim::FaultPhase::Response;
    fault.code = CMD_UP_IMAGE;
    m.module.SetFault(fault);
    ops::FingerImage image;
    const ops::Answer answer = ops::UpImage(m.session, &image, nullptr, nullptr);
    EXPECT_EQ(answer.outcome, Outcome::Unsupported);
    EXPECT_TRUE(image.pixels.empty());
}
