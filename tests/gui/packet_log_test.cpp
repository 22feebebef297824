// The packet log: every packet of the window's session, with its time since Connect, its
// direction and its hex, in the log window and (kelvane --log FILE) in a file, line for line the
// same. The log is a bounded ring: the oldest lines go first, from the window too. Save Log...
// writes what the window shows; a log file that is no regular file is refused untouched.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/CommandFixture.h"
#include "support/GuiTestApp.h"
#include "support/RecordingUserInterface.h"
#include "app/KelvaneApp.h"
#include "app/PacketLogStore.h"
#include "app/PacketLogWindow.h"
#include "platform/StringTable.h"
#include "protocol/Commands.h"

namespace {

constexpr int kLogButton = 1070;

QString Hex(const std::vector<std::uint8_t>& bytes)
{
    QStringList parts;
    for (std::uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

QStringList Lines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// The store's kept lines as the window shows them.
QString StoreText(const PacketLogStore& store)
{
    std::vector<std::string> lines;
    std::uint64_t oldest = 0;
    store.LinesSince(0, &lines, &oldest);
    QString text;
    for (const std::string& line : lines)
        text += QString::fromStdString(line) + QLatin1Char('\n');
    return text;
}

int CommandRow(std::uint16_t code)
{
    for (int row = 0; row < COMMAND_LIST_ROWS; ++row)
        if (g_CommandList[row].wCode == code)
            return row;
    return -1;
}

// One line: "<ms, 3 decimals>  <direction>  <hex>".
struct LogLine
{
    double ms = -1;
    QString direction;
    QString hex;
};

LogLine Parse(const QString& line)
{
    static const QRegularExpression shape(
        QStringLiteral("^ *(\\d+\\.\\d{3})  (.+?)  ([0-9A-F]{2}(?: [0-9A-F]{2})*)$"));
    const QRegularExpressionMatch m = shape.match(line);
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toDouble(), m.captured(2), m.captured(3)};
}

class PacketLogTest : public CommandFixture
{
protected:
    void TearDown() override
    {
        WindowPacketLog().CloseFile();
        CommandFixture::TearDown();
    }
};

// One command gives exactly its two lines, sent then received, with the packets' bytes, in the
// window and in the --log file alike; the times count from Connect.
TEST_F(PacketLogTest, OneCommandGivesItsTwoLinesInTheWindowAndTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("packets.log"));
    KelvaneOptions options;
    QString error;
    ASSERT_TRUE(ParseCommandLine({QStringLiteral("--log"), path}, &options, &error))
        << error.toStdString();
    ASSERT_EQ(options.strLogFile, path);
    WindowPacketLog().Clear(); // what tests before this one logged
    QString message;
    ASSERT_TRUE(OpenPacketLogFile(options.strLogFile, &message)) << message.toStdString();
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "packets carry templates: the owner's only";

    // A gap between the log's start and Connect: a clock that did not restart would show it.
    Settle(500);
    QElapsedTimer sinceConnect;
    sinceConnect.start();
    ASSERT_TRUE(ConnectSimulator());
    ASSERT_TRUE(Click(kLogButton));
    CPacketLogWindow* window = Dlg().m_pPacketLog;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Packet Log"));
    ASSERT_TRUE(WaitUntil([&] { return !window->ShownText().isEmpty(); }));
    const int before = static_cast<int>(Lines(window->ShownText()).size());

    const int row = CommandRow(CMD_GET_ENROLL_COUNT);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(Send(row));
    ASSERT_TRUE(WaitForCommandDone());
    ASSERT_TRUE(WaitUntil([&] { return Lines(window->ShownText()).size() >= before + 2; }));
    const double elapsedMs = sinceConnect.nsecsElapsed() / 1e6;
    Settle();

    const QStringList lines = Lines(window->ShownText());
    ASSERT_EQ(lines.size(), before + 2) << window->ShownText().toStdString();
    const auto sent = Received(CMD_GET_ENROLL_COUNT);
    ASSERT_FALSE(sent.empty());
    std::vector<sim::PacketRecord> answers = Sim().SentPackets();
    ASSERT_FALSE(answers.empty());
    const LogLine command = Parse(lines[before]);
    const LogLine answer = Parse(lines[before + 1]);
    EXPECT_EQ(command.direction, QStringLiteral("host > module")) << lines[before].toStdString();
    EXPECT_EQ(command.hex, Hex(sent.back().bytes));
    EXPECT_EQ(answer.direction, QStringLiteral("module > host")) << lines[before + 1].toStdString();
    EXPECT_EQ(answer.hex, Hex(answers.back().bytes));
    EXPECT_EQ(answers.back().code, CMD_GET_ENROLL_COUNT);

    double last = 0;
    for (const QString& line : lines) {
        const LogLine parsed = Parse(line);
        ASSERT_GE(parsed.ms, last) << "out of order or malformed: " << line.toStdString();
        last = parsed.ms;
    }
    EXPECT_LE(last, elapsedMs) << "times must count from Connect";

    EXPECT_EQ(ReadAll(path), window->ShownText());
}

// The ring keeps the newest lines within both bounds, and the window follows it: the lines the
// store drops leave the view's top. Save Log... writes the view as shown.
struct RingCase
{
    const char* name;
    PacketLogStore::Limits limits;
    int kept; // of 8 packets of 4 bytes (each line about 40 bytes)
};

class PacketLogRingTest : public ::testing::TestWithParam<RingCase>
{
protected:
    void SetUp() override
    {
        GuiTestApp();
        UseLanguage(QStringLiteral("en"));
    }
};

TEST_P(PacketLogRingTest, DropsTheOldestLinesFromTheStoreAndTheWindow)
{
    const RingCase& c = GetParam();
    PacketLogStore store(c.limits);
    store.SetDirectionTexts("host > module", "module > host");
    CPacketLogWindow window(store);
    window.show();

    QStringList added;
    for (std::uint8_t n = 0; n < 8; ++n) {
        const std::uint8_t packet[4] = {0x55, 0xAA, n, static_cast<std::uint8_t>(0xF0 | n)};
        store.Add(n % 2 == 0, packet, sizeof packet);
        added << Hex(std::vector<std::uint8_t>(packet, packet + sizeof packet));
        if (n == 6) { // shown before the last line pushes the oldest of them out
            ASSERT_TRUE(WaitFor([&] { return window.ShownText() == StoreText(store); }));
        }
    }

    std::vector<std::string> kept;
    std::uint64_t oldest = 0;
    EXPECT_EQ(store.LinesSince(0, &kept, &oldest), 8u);
    EXPECT_EQ(oldest, std::uint64_t(8 - c.kept));
    ASSERT_EQ(kept.size(), std::size_t(c.kept));
    QString expected;
    for (int i = 0; i < c.kept; ++i) {
        EXPECT_EQ(Parse(QString::fromStdString(kept[i])).hex, added[8 - c.kept + i]);
        expected += QString::fromStdString(kept[i]) + QLatin1Char('\n');
    }
    ASSERT_TRUE(WaitFor([&] { return window.ShownText() == expected; }))
        << window.ShownText().toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.log"));
    RecordingUserInterface ui;
    ui.QueueSavePath(path);
    auto* save = window.findChild<QPushButton*>(QStringLiteral("logSave"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Save Log..."));
    save->click();
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_EQ(ui.MessageTexts(), QStringList{QStringLiteral("Save Success")});

    auto* clear = window.findChild<QPushButton*>(QStringLiteral("logClear"));
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_EQ(window.ShownText(), QString());
    const std::uint8_t after[2] = {0x01, 0x02};
    store.Add(true, after, sizeof after);
    ASSERT_TRUE(WaitFor([&] { return Lines(window.ShownText()).size() == 1; }));
    EXPECT_EQ(Parse(Lines(window.ShownText())[0]).hex, QStringLiteral("01 02"));
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, PacketLogRingTest,
    ::testing::Values(RingCase{"ByLines", {3, 1 << 20}, 3}, RingCase{"ByBytes", {20000, 100}, 2}),
    [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

// Rows are lines: selecting some (in any order of clicks) and Ctrl+C copies those lines whole,
// in the log's order, each ended by a line break.
TEST(PacketLogCopyTest, CtrlCCopiesTheSelectedLinesInOrder)
{
    GuiTestApp();
    UseLanguage(QStringLiteral("en"));
    PacketLogStore store;
    store.SetDirectionTexts(">", "<");
    CPacketLogWindow window(store);
    window.show();
    for (std::uint8_t n = 0; n < 4; ++n) {
        const std::uint8_t packet[2] = {0xA0, n};
        store.Add(true, packet, sizeof packet);
    }
    ASSERT_TRUE(WaitFor([&] { return Lines(window.ShownText()).size() == 4; }));
    const QStringList shown = Lines(window.ShownText());

    auto* view = window.findChild<QAbstractItemView*>(QStringLiteral("logView"));
    ASSERT_NE(view, nullptr);
    view->setFocus();
    view->selectionModel()->select(view->model()->index(3, 0), QItemSelectionModel::Select);
    view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::Select);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(view, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown[1] + QLatin1Char('\n') + shown[3] + QLatin1Char('\n'));
}

// --log FILE takes only a regular file: a FIFO (with or without a reader), a symbolic link or a
// folder is refused at once, with the path in the message, and nothing is written through it.
TEST(PacketLogFileTest, RefusesAnythingButARegularFile)
{
    GuiTestApp();
    UseLanguage(QStringLiteral("en"));
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString target = dir.filePath(QStringLiteral("target"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));

    struct Row
    {
        QString path;
        bool fifoReader;
        QString reason;
    };
    const Row rows[] = {
        {fifo, false, QStringLiteral("not a regular file")},
        {fifo, true, QStringLiteral("not a regular file")},
        {link, false, QStringLiteral("not a regular file")},
        {folder, false, QStringLiteral("not a regular file")},
        {dir.filePath(QStringLiteral("missing/packets.log")), false,
         QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    for (const Row& row : rows) {
        int reader = -1;
        if (row.fifoReader)
            reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QString message;
        EXPECT_FALSE(OpenPacketLogFile(row.path, &message)) << row.path.toStdString();
        EXPECT_EQ(message, QStringLiteral("Cannot open the log file %1: %2").arg(row.path, row.reason));
        const std::uint8_t packet[2] = {0x55, 0xAA};
        WindowPacketLog().Add(true, packet, sizeof packet);
        if (reader >= 0) {
            char byte;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "a line went into the FIFO";
            ::close(reader);
        }
    }
    EXPECT_EQ(ReadAll(target), QStringLiteral("keep"));
    WindowPacketLog().CloseFile();
}

} // namespace
