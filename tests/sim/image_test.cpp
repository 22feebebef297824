// Up Image: the image arrives as the host's image worker receives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Packet.h"
#include "support/SimHost.h"

using namespace simtest;

namespace {

struct Received
{
    int width = 0, height = 0, packets = 0;
    std::uint16_t maxLen = 0, lastData = 0;
    std::vector<std::uint8_t> pixels;
};

// The host's image worker: the answer gives width and height, then data packets until
// width x height bytes are in, each refused beyond HostSession().nTemplatePacketLen + 2.
bool UpImage(SimHost& host, Received* image)
{
    if (!host.Command(CMD_UP_IMAGE) || !SimHost::Current().ok)
        return false;
    image->width = GetWord(HostSession().packetBuf, OFF_RESP_DAT);
    image->height = GetWord(HostSession().packetBuf, OFF_RESP_DAT2);
    const std::size_t total = static_cast<std::size_t>(image->width) * image->height;
    while (image->pixels.size() < total) {
        if (!ReceiveDataAck(HostSession(), CMD_UP_IMAGE) || !SimHost::Current().ok)
            return false;
        const std::uint16_t len = SimHost::Len();
        if (len > HostSession().nTemplatePacketLen + 2)
            return false;
        image->maxLen = std::max(image->maxLen, len);
        image->lastData = static_cast<std::uint16_t>(len - 2);
        image->pixels.insert(image->pixels.end(), HostSession().packetBuf + 8, HostSession().packetBuf + 6 + len);
        ++image->packets;
    }
    return image->pixels.size() == total;
}

} // namespace

TEST(SimImage, DefaultImageIn149PacketsTheLastOf24Bytes)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    Received image;
    ASSERT_TRUE(UpImage(host, &image));
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 288);
    EXPECT_EQ(image.packets, 149);
    EXPECT_EQ(image.lastData, 24);
    EXPECT_LE(image.maxLen, 500);
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION)); // nothing follows the last packet
}

TEST(SimImage, AcceptedByTheSmallestTemplatePacketLimit)
{
    // Every model's host limit (LEN <= template size + 4) takes the image packets.
    for (const ModelCase& model : MODELS) {
        SCOPED_TRACE(model.name);
        SimHost host(SimHost::Quick(model.name));
        ASSERT_TRUE(host.Connect());
        host.module.SetImageSize(250, 30);
        Received image;
        ASSERT_TRUE(UpImage(host, &image));
        EXPECT_EQ(image.pixels.size(), 250u * 30u);
    }
}

TEST(SimImage, RidgesThatDifferPerFinger)
{
    SimHost host;
    ASSERT_TRUE(host.Connect());
    Received first, again, other;
    host.module.SetAutoFinger(5, 1);
    ASSERT_TRUE(UpImage(host, &first));
    ASSERT_TRUE(UpImage(host, &again));
    host.module.SetAutoFinger(5, 2);
    ASSERT_TRUE(UpImage(host, &other));
    EXPECT_EQ(first.pixels, again.pixels); // the same finger, the same image
    EXPECT_NE(first.pixels, other.pixels);

    // Ridges, not noise: a wide spread of grey, yet neighbouring pixels mostly alike, and the
    // grey level along a row rising and falling at a ridge's spacing.
    const auto& px = first.pixels;
    const int w = first.width, h = first.height;
    double sum = 0, sumSq = 0, neighbour = 0;
    for (std::uint8_t v : px) {
        sum += v;
        sumSq += double(v) * v;
    }
    const double mean = sum / px.size();
    const double spread = std::sqrt(sumSq / px.size() - mean * mean);
    int crossings = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 1; x < w; ++x)
            neighbour += std::abs(px[y * w + x] - px[y * w + x - 1]);
    }
    neighbour /= double(h) * (w - 1);
    const int row = h / 2;
    for (int x = w / 4 + 1; x < 3 * w / 4; ++x) {
        const bool above = px[row * w + x] > 140, wasAbove = px[row * w + x - 1] > 140;
        crossings += above != wasAbove;
    }
    EXPECT_GT(spread, 40.0);
    EXPECT_LT(neighbour, spread / 2);
    EXPECT_GE(crossings, 10); // about one ridge every 6 to 9 pixels over 128 pixels
    EXPECT_LE(crossings, 60);
}

TEST(SimImage, NoFingerAnswersTimeOutAndSendsNoData)
{
    sim::ModuleOptions options = SimHost::Quick();
    options.fingerDelayMs = -1;
    SimHost host(options);
    ASSERT_TRUE(host.Connect());
    host.SetFingerTimeOut(1);
    ASSERT_TRUE(host.Command(CMD_UP_IMAGE));
    EXPECT_EQ(SimHost::Current(), Fail(RESULT_TIME_OUT));
    ASSERT_TRUE(host.Command(CMD_TEST_CONNECTION));
}
