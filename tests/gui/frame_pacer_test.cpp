// CFramePacer: a display asked to paint many times within a frame paints once at its start and
// once at its end; Flush paints what is pending at once, Cancel forgets it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/FramePacer.h"
#include "support/GuiTestApp.h"

namespace {

// A frame no test outlasts, so that only Flush, Cancel or the test's wait end it.
constexpr int kLongFrameMs = 600000;

bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST(FramePacer, PaintsTheFirstRequestAtOnceAndGathersTheRestOfTheFrame)
{
    GuiTestApp();
    int paints = 0;
    CFramePacer pacer([&] { ++paints; }, kLongFrameMs);
    pacer.Request();
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(pacer.IsPending());
    for (int i = 0; i < 100; ++i)
        pacer.Request();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(pacer.IsPending());
    pacer.Flush();
    EXPECT_EQ(paints, 2);
    EXPECT_FALSE(pacer.IsPending());
    pacer.Flush(); // nothing pending
    EXPECT_EQ(paints, 2);
}

TEST(FramePacer, CancelForgetsWhatIsPending)
{
    GuiTestApp();
    int paints = 0;
    CFramePacer pacer([&] { ++paints; }, kLongFrameMs);
    pacer.Request();
    pacer.Request();
    pacer.Cancel();
    EXPECT_FALSE(pacer.IsPending());
    pacer.Flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
}

TEST(FramePacer, TheEndOfTheFramePaintsWithoutFurtherRequests)
{
    GuiTestApp();
    int paints = 0;
    CFramePacer pacer([&] { ++paints; }, 20);
    pacer.Request();
    pacer.Request();
    EXPECT_TRUE(SpinUntil([&] { return paints == 2; }));
    EXPECT_FALSE(pacer.IsPending());
}
