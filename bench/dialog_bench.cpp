// bench_dialog: whole procedures of the real dialog, timed. The dialog runs offscreen with an
// interface that answers every question at once; it connects to a module (the simulator in
// another process) through the device path given with --port, as a user typing a path would.
//
//   bench_dialog --port PATH --op upload   --folder DIR [--repeat N]
//   bench_dialog --port PATH --op download --folder DIR [--repeat N]
//   bench_dialog --port PATH --op upimage  [--repeat N]
//   bench_dialog --port PATH --op finger-wait [--samples N]
//   bench_dialog --port PATH --op parts --folder DIR
//
// --hidden 1 keeps the dialog from being shown, so nothing is painted: with it, a figure tells
// what painting costs. --log-window 1 opens the packet log window first and keeps it open. Diagnosis: KELVANE_BENCH_TRACE=1 traces short or failed reads and writes
// on standard error, =2 every one with its time; KELVANE_BENCH_PIXMAP_CACHE_KB sets Qt's pixmap
// cache limit.
//
// Every run prints one JSON object on a line of standard output: seconds, the bytes that crossed
// the wire each way (counted at the host's port), and what the operation left behind. The
// process also reports its resident size: the peak (VmHWM) and the size sampled along the run.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QEventLoop>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTimer>

#include <climits>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/KelvaneDlg.h"
#include "files/TemplateFile.h"
#include "app/UpImage.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "app/WindowSession.h"
#include "serial/Serial.h"
#include "protocol/Packet.h"
#include "res/ResourceIds.h"
#include "serial/Serial.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ROW_VERIFY = 0;
constexpr int ROW_SET_FINGER_TIME_OUT = 16;
constexpr int ROW_UP_IMAGE = 34;
constexpr int ROW_UPLOAD_ALL = 35;
constexpr int ROW_DOWNLOAD_ALL = 36;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Answers every question at once, so nothing blocks; what was asked is counted and, for
// message boxes, written to standard error (a transfer that went well shows none).
class CBenchUserInterface : public IUserInterface
{
public:
    QString m_strFolder;
    int m_nMessageBoxes = 0;
    int m_nBeeps = 0;
    Clock::time_point m_tSaveAsked{};

    int MessageBox(const QString& text, const QString& caption, unsigned) override
    {
        ++m_nMessageBoxes;
        std::fprintf(stderr, "bench_dialog: message box \"%s\": %s\n", qPrintable(caption),
                     qPrintable(text));
        return IDOK;
    }
    void MessageBeep(unsigned) override { ++m_nBeeps; }
    QString GetSaveFileName(const QString&) override
    {
        m_tSaveAsked = Clock::now();
        return QString(); // the image is not saved: the figure is the transfer
    }
    QStringList GetOpenFileNames(const QString&, bool) override { return {}; }
    QString GetExistingFolder() override { return m_strFolder; }
    int RunModal(QDialog&) override { return IDOK; }
};

// The exchange's port while a timed operation runs: every byte still goes through WindowPort();
// this only counts them. Installed only around the operation: IsOpen and CancelPendingIo are
// not virtual, so through this stand-in they would see its own, never opened, port.
class CCountingPort : public CSerial
{
public:
    std::atomic<std::uint64_t> m_nOut{0};
    std::atomic<std::uint64_t> m_nIn{0};

    std::error_code Write(const void* data, std::uint32_t count, std::uint32_t* pWritten,
                          std::chrono::milliseconds timeout) override
    {
        std::uint32_t n = 0;
        const auto t0 = Clock::now();
        const std::error_code rc = WindowPort().Write(data, count, &n, timeout);
        m_nOut += n;
        Trace('W', t0, rc, n, count);
        if (pWritten)
            *pWritten = n;
        return rc;
    }
    std::error_code Read(void* buffer, std::uint32_t count, std::uint32_t* pRead,
                         std::chrono::milliseconds timeout) override
    {
        std::uint32_t n = 0;
        const auto t0 = Clock::now();
        const std::error_code rc = WindowPort().Read(buffer, count, &n, timeout);
        m_nIn += n;
        Trace('R', t0, rc, n, count);
        if (pRead)
            *pRead = n;
        return rc;
    }
    void Reset()
    {
        m_nOut = 0;
        m_nIn = 0;
    }

private:
    // KELVANE_BENCH_TRACE=1: short reads and failures on standard error; =2: every call.
    void Trace(char what, Clock::time_point t0, const std::error_code& rc, std::uint32_t n, std::uint32_t count)
    {
        static const int level = std::getenv("KELVANE_BENCH_TRACE") ? std::atoi(std::getenv("KELVANE_BENCH_TRACE")) : 0;
        if (level == 0 || (level == 1 && !rc && n == count))
            return;
        static const Clock::time_point start = Clock::now();
        const auto t1 = Clock::now();
        std::fprintf(stderr, "%10.3f ms %c %4u of %4u bytes, rc %u, %.3f ms\n", Seconds(t0 - start) * 1000, what,
                     n, count, SerialErrorNumber(rc), Seconds(t1 - t0) * 1000);
    }
};

// CPU time of this process so far, user and system.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// Samples the resident size every few milliseconds while it runs.
class CRssSampler
{
public:
    void Start()
    {
        m_bStop = false;
        m_samples.clear();
        m_samples.reserve(kMaxSamples); // a fixed size, so that sampling does not add to what it measures
        m_thread = std::thread([this] {
            const auto t0 = Clock::now();
            auto interval = std::chrono::milliseconds(10);
            while (!m_bStop) {
                const long kb = StatusKb("VmRSS");
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_samples.size() == kMaxSamples) {
                        // Full: keep every second sample and sample half as often.
                        for (std::size_t i = 0; i < kMaxSamples / 2; ++i)
                            m_samples[i] = m_samples[2 * i + 1];
                        m_samples.resize(kMaxSamples / 2);
                        interval *= 2;
                    }
                    m_samples.push_back({Seconds(Clock::now() - t0), kb});
                }
                std::this_thread::sleep_for(interval);
            }
        });
    }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The largest sample of each tenth of the run, as a JSON array.
    std::string Curve() const
    {
        std::string out = "[";
        for (int i = 0; i < 10; ++i)
            out += (i ? "," : "") + std::to_string(MaxBetween(i / 10.0, (i + 1) / 10.0));
        return out + "]";
    }

    // Largest sample within [from, to) of the run's duration (fractions 0..1).
    long MaxBetween(double from, double to) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_samples.empty())
            return -1;
        const double end = m_samples.back().t;
        long best = -1;
        for (const Sample& s : m_samples) {
            if (s.t >= from * end && s.t <= to * end)
                best = std::max(best, s.kb);
        }
        return best;
    }

private:
    struct Sample
    {
        double t;
        long kb;
    };
    static constexpr std::size_t kMaxSamples = 2048;
    std::vector<Sample> m_samples;
    mutable std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
};

// Runs the event loop until done() holds or the time runs out.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!done())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

struct Options
{
    QString port;
    QString op;
    QString folder;
    int repeat = 1;
    int samples = 2000;
    bool hidden = false; // the dialog is not shown: nothing is painted (a diagnosis, not a figure)
    bool logWindow = false; // the packet log window is open through the run
};

class CBench
{
public:
    CBench(const Options& options) : m_options(options) {}

    int Run()
    {
        SetUserInterface(&m_ui);
        m_dlg = std::make_unique<CKelvaneDlg>();
        m_dlg->SetStartOptions(m_options.port, QString());
        m_dlg->Create();
        if (m_options.hidden)
            m_dlg->hide();
        if (m_options.logWindow)
            m_dlg->OnPacketLog();
        QCoreApplication::processEvents();

        m_dlg->OnConnect();
        if (!WindowPort().IsOpen()) {
            std::fprintf(stderr, "bench_dialog: cannot connect to %s\n", qPrintable(m_options.port));
            return 1;
        }
        const long rssConnected = StatusKb("VmRSS");

        int rc = 0;
        if (m_options.op == "upload" || m_options.op == "download") {
            for (int i = 0; i < m_options.repeat && rc == 0; ++i)
                rc = BulkTransfer(m_options.op == "upload", i, rssConnected);
        } else if (m_options.op == "upimage") {
            for (int i = 0; i < m_options.repeat && rc == 0; ++i)
                rc = UpImage(i);
        } else if (m_options.op == "finger-wait") {
            rc = FingerWait();
        } else if (m_options.op == "parts") {
            rc = Parts();
        } else {
            std::fprintf(stderr, "bench_dialog: unknown --op %s\n", qPrintable(m_options.op));
            rc = 2;
        }

        m_dlg->OnDisconnect();
        m_dlg.reset();
        SetUserInterface(nullptr);
        return rc;
    }

private:
    void SelectRow(int row)
    {
        m_dlg->Panel().SelectRow(row);
        m_dlg->OnSelChangeCommand();
    }

    void SetParam(const QString& text)
    {
        m_dlg->SetDlgItemText(IDC_PARAM, text);
    }

    bool RunCommand(int row, const QString& param)
    {
        SelectRow(row);
        SetParam(param);
        m_dlg->OnSend();
        return SpinUntil([this] { return m_dlg->m_bCmdDone.load(); }, 20000);
    }

    // The template files in folder; with remove, they are deleted. Plain POSIX, so that the
    // harness adds next to nothing to the resident size it measures.
    static int TemplateFiles(const QString& folder, bool remove)
    {
        const QByteArray path = folder.toLocal8Bit();
        DIR* dir = opendir(path.constData());
        if (!dir)
            return 0;
        int count = 0;
        while (const dirent* entry = readdir(dir)) {
            const std::size_t len = std::strlen(entry->d_name);
            if (len > 4 && std::strcmp(entry->d_name + len - 4, ".fpt") == 0) {
                ++count;
                if (remove)
                    unlinkat(dirfd(dir), entry->d_name, 0);
            }
        }
        closedir(dir);
        return count;
    }

    bool Completed() const
    {
        return m_dlg->Result().Text().contains(LoadQString(286));
    }

    int BulkTransfer(bool upload, int run, long rssConnected)
    {
        if (upload) {
            // Each run writes every file anew.
            QDir().mkpath(m_options.folder);
            TemplateFiles(m_options.folder, true);
        }
        SelectRow(upload ? ROW_UPLOAD_ALL : ROW_DOWNLOAD_ALL);
        m_ui.m_strFolder = m_options.folder;
        m_dlg->OnFileButton1(); // the folder dialog, answered with --folder
        QCoreApplication::processEvents();

        m_port.Reset();
        const int boxes = m_ui.m_nMessageBoxes;
        m_sampler.Start();
        SetWindowSessionPort(&m_port);
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        m_dlg->OnSend(); // the transfer runs on a worker; this thread serves the window
        // Meanwhile, the latency of events posted to the window, as in the finger wait.
        const std::vector<double> latencies =
            PostedEventLatencies(INT_MAX, [this] { return m_dlg->m_bCmdDone.load(); });
        SpinUntil([this] { return m_dlg->m_bCmdDone.load(); }, 600000);
        const auto t1 = Clock::now();
        const double cpu = CpuSeconds() - cpu0;
        SetWindowSessionPort(nullptr);
        m_sampler.Stop();
        const long hwm = StatusKb("VmHWM");

        std::printf("{\"op\":\"%s\",\"run\":%d,\"seconds\":%.6f,\"cpu_seconds\":%.6f,\"bytes_out\":%llu,\"bytes_in\":%llu,"
                    "\"files\":%d,\"completed\":%s,\"message_boxes\":%d,\"template_size\":%d,"
                    "\"rss_connected_kb\":%ld,\"rss_early_kb\":%ld,\"rss_late_kb\":%ld,"
                    "\"hwm_kb\":%ld,\"event_p99_ms\":%.4f,\"event_max_ms\":%.4f,\"rss_curve_kb\":%s}\n",
                    upload ? "upload" : "download", run, Seconds(t1 - t0), cpu,
                    static_cast<unsigned long long>(m_port.m_nOut.load()),
                    static_cast<unsigned long long>(m_port.m_nIn.load()), TemplateFiles(m_options.folder, false),
                    Completed() ? "true" : "false", m_ui.m_nMessageBoxes - boxes, WindowSession().nTemplateSize,
                    rssConnected, m_sampler.MaxBetween(0.0, 0.1), m_sampler.MaxBetween(0.5, 1.0),
                    hwm, Percentile(latencies, 0.99), Percentile(latencies, 1.0), m_sampler.Curve().c_str());
        std::fflush(stdout);
        return Completed() ? 0 : 1;
    }

    int UpImage(int run)
    {
        SelectRow(ROW_UP_IMAGE);
        m_port.Reset();
        m_ui.m_tSaveAsked = {};
        SetWindowSessionPort(&m_port);
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        m_dlg->OnSend();
        // Done, or failed (the dialog then disconnects).
        const bool done = SpinUntil([this] { return m_dlg->m_bCmdDone.load() || !WindowPort().IsOpen(); }, 60000);
        const auto t1 = Clock::now();
        SetWindowSessionPort(nullptr);
        const bool received = m_ui.m_tSaveAsked != Clock::time_point{};
        const double cpu = CpuSeconds() - cpu0;
        std::printf("{\"op\":\"upimage\",\"run\":%d,\"seconds\":%.6f,\"cpu_seconds\":%.6f,\"seconds_to_image\":%.6f,"
                    "\"bytes_out\":%llu,\"bytes_in\":%llu,\"width\":%d,\"height\":%d,"
                    "\"received\":%s}\n",
                    run, Seconds(t1 - t0), cpu, received ? Seconds(m_ui.m_tSaveAsked - t0) : -1.0,
                    static_cast<unsigned long long>(m_port.m_nOut.load()),
                    static_cast<unsigned long long>(m_port.m_nIn.load()), g_nImageWidth,
                    g_nImageHeight, received ? "true" : "false");
        std::fflush(stdout);
        return done && received ? 0 : 1;
    }

    // Latency of events posted to the dialog from another thread, as its event loop delivers
    // them: n samples (or until stop says so), posted at random intervals of 1 to 4 ms.
    std::vector<double> PostedEventLatencies(int n, const std::function<bool()>& stop = {})
    {
        static const QEvent::Type kType = static_cast<QEvent::Type>(QEvent::registerEventType());
        struct Probe : QObject
        {
            std::vector<double> latencies;
            std::vector<Clock::time_point> posted;
            std::mutex mutex;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() != kType)
                    return false;
                const auto now = Clock::now();
                std::lock_guard<std::mutex> lock(mutex);
                const std::size_t i = latencies.size();
                if (i < posted.size())
                    latencies.push_back(std::chrono::duration<double, std::milli>(now - posted[i]).count());
                return true;
            }
        } probe;
        // Room for the samples of a long run, not for n when n only means "until stop".
        probe.posted.reserve(std::min<std::size_t>(static_cast<std::size_t>(n), std::size_t(1) << 20));
        m_dlg->installEventFilter(&probe);

        std::atomic<bool> posterDone{false};
        CKelvaneDlg* dlg = m_dlg.get();
        std::thread poster([&] {
            std::mt19937 rng(42);
            std::uniform_int_distribution<int> gapUs(1000, 4000);
            for (int i = 0; i < n && !(stop && stop()); ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(gapUs(rng)));
                {
                    std::lock_guard<std::mutex> lock(probe.mutex);
                    probe.posted.push_back(Clock::now());
                }
                QCoreApplication::postEvent(dlg, new QEvent(kType));
            }
            posterDone = true;
        });
        // The dialog thread idles in its event loop, as it does while a worker waits.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            std::lock_guard<std::mutex> lock(probe.mutex);
            if (posterDone && probe.latencies.size() >= probe.posted.size())
                loop.quit();
        });
        check.start(20);
        loop.exec();
        poster.join();
        m_dlg->removeEventFilter(&probe);
        return probe.latencies;
    }

    static double Percentile(std::vector<double> v, double p)
    {
        if (v.empty())
            return -1;
        std::sort(v.begin(), v.end());
        const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
        return v[i];
    }

    int FingerWait()
    {
        const std::vector<double> idle = PostedEventLatencies(m_options.samples);

        // The module's finger time-out to 0 through the dialog: the host then waits without limit.
        if (!RunCommand(ROW_SET_FINGER_TIME_OUT, QStringLiteral("0")) || m_dlg->m_nFingerTimeOut != 0) {
            std::fprintf(stderr, "bench_dialog: Set Finger Time Out 0 failed\n");
            return 1;
        }
        const bool unlimited = GetReadTimeout(WindowSession(), CMD_VERIFY, false) == kNoTimeLimit;

        // Verify template 1 with no finger on the sensor: the worker waits in its read.
        SelectRow(ROW_VERIFY);
        SetParam(QStringLiteral("1"));
        m_dlg->OnSend();
        SpinUntil([] { return false; }, 300); // the command is on its way and waiting
        const bool waiting = !m_dlg->m_bCmdDone.load();
        const std::vector<double> busy = PostedEventLatencies(m_options.samples);
        const bool stillWaiting = !m_dlg->m_bCmdDone.load();

        // End the wait as the user would: FP CANCEL.
        m_dlg->OnFpCancel();
        const bool ended = SpinUntil([this] { return m_dlg->m_bCmdDone.load(); }, 10000);

        std::printf("{\"op\":\"finger-wait\",\"samples\":%zu,\"unlimited\":%s,\"waiting\":%s,"
                    "\"idle_p50_ms\":%.4f,\"idle_p99_ms\":%.4f,\"idle_max_ms\":%.4f,"
                    "\"wait_p50_ms\":%.4f,\"wait_p99_ms\":%.4f,\"wait_max_ms\":%.4f,"
                    "\"cancelled\":%s}\n",
                    busy.size(), unlimited ? "true" : "false",
                    waiting && stillWaiting ? "true" : "false", Percentile(idle, 0.5),
                    Percentile(idle, 0.99), Percentile(idle, 1.0), Percentile(busy, 0.5),
                    Percentile(busy, 0.99), Percentile(busy, 1.0), ended ? "true" : "false");
        std::fflush(stdout);
        return unlimited && waiting && stillWaiting ? 0 : 1;
    }

    // What one template of Upload All costs on the host besides the wire, piece by piece: each
    // piece is done n times on its own, as the upload does it once a template. The "ui_" pieces
    // are the upload's display work per template as it is, and as it would be with the dialog's
    // Invalidate only marking the window (no synchronous repaint), or without it.
    int Parts()
    {
        constexpr int n = 200;
        SelectRow(ROW_UPLOAD_ALL);
        auto time = [&](const std::function<void(int)>& piece) {
            QCoreApplication::processEvents();
            const auto t0 = Clock::now();
            for (int i = 1; i <= n; ++i)
                piece(i);
            return Seconds(Clock::now() - t0) * 1000.0 / n;
        };
        auto buildReadTemplate = [](int i) {
            InitPacketIn(WindowSession().packetBuf, CMD_READ_TEMPLATE, true);
            SetWord(WindowSession().packetBuf, OFF_LEN, 2);
            SetWord(WindowSession().packetBuf, OFF_DAT, static_cast<std::uint16_t>(i));
            AddCheckSumTo(WindowSession().packetBuf, true);
        };
        // The command view as ShowCommandPacket fills it, without its Invalidate.
        auto fillCommandView = [this] { m_dlg->Packets().FillCommandView(WindowSession().packetBuf); };
        // The upload's progress step: the line, then the result box painted and pending paints done.
        auto progressNow = [this](int i) {
            if (i % 3 == 0)
                m_dlg->Result().SetText(FormatString(139, i) + QStringLiteral("\n\n"));
            else
                m_dlg->Result().Append(FormatString(139, i) + QStringLiteral("\n\n"));
            m_dlg->RefreshWindow();
            if (QWidget* result = m_dlg->GetDlgItem(1028))
                result->repaint();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };

        const double exchange = time([](int i) {
            InitPacketIn(WindowSession().packetBuf, CMD_GET_TEMPLATE_STATUS, true);
            SetWord(WindowSession().packetBuf, OFF_LEN, 2);
            SetWord(WindowSession().packetBuf, OFF_DAT, static_cast<std::uint16_t>(i));
            AddCheckSumTo(WindowSession().packetBuf, true);
            SendCommand(WindowSession(), CMD_GET_TEMPLATE_STATUS);
        });
        const double uiAsIs = time([&](int i) {
            buildReadTemplate(i);
            m_dlg->Packets().ShowCommandPacket();
            progressNow(i);
        });
        const double uiUpdateOnly = time([&](int i) {
            buildReadTemplate(i);
            fillCommandView();
            m_dlg->update();
            progressNow(i);
        });
        const double uiNoInvalidate = time([&](int i) {
            buildReadTemplate(i);
            fillCommandView();
            progressNow(i);
        });
        const double fullRepaint = time([this](int) { m_dlg->Invalidate(); });
        // The display of a transfer as the window runs it (its repaints deferred), step by step:
        // every step painted as it comes, as before, and paced to the screen, as now (the last
        // steps flushed, as at the end of a transfer).
        m_dlg->SetRepaintDeferred(true);
        auto packetOf = [&](int i) {
            buildReadTemplate(i);
            auto packet = std::make_shared<std::array<std::uint8_t, PACKET_BUF_SIZE>>();
            std::copy(std::begin(WindowSession().packetBuf), std::end(WindowSession().packetBuf), packet->begin());
            return packet;
        };
        const double uiPerStep = time([&](int i) {
            m_dlg->Packets().ShowCommandPacketOf(packetOf(i)->data());
            m_dlg->Result().SetText(i % 3 == 0 ? FormatString(139, i) + QStringLiteral("\n\n")
                                               : m_dlg->Result().Text() + FormatString(139, i) + QStringLiteral("\n\n"));
            m_dlg->SetDlgItemText(1028, m_dlg->Result().Text());
            if (QWidget* result = m_dlg->GetDlgItem(1028))
                result->repaint();
            m_dlg->Result().ShowProgress(i, n, IDS_BULK_PROGRESS);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        const double uiPaced = time([&](int i) {
            m_dlg->Result().ShowBulkCommand(packetOf(i));
            m_dlg->Result().AddProgressLine(FormatString(139, i) + QStringLiteral("\n\n"), i % 3 == 0);
            m_dlg->Result().QueueProgress(i, n, IDS_BULK_PROGRESS);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (i == n)
                m_dlg->Result().FlushTransferDisplay();
        });
        m_dlg->Result().HideProgress();
        m_dlg->SetRepaintDeferred(false);

        std::uint8_t record[498] = {};
        const std::string folder = m_options.folder.toLocal8Bit().toStdString();
        QDir().mkpath(m_options.folder);
        const double atomicWrite = time([&](int i) {
            WriteTemplateFile(BulkTemplateFileName(folder, i), record, sizeof record);
        });
        const double plainWrite = time([&](int i) {
            if (FILE* f = std::fopen(BulkTemplateFileName(folder, i).c_str(), "wb")) {
                std::fwrite(record, 1, sizeof record, f);
                std::fclose(f);
            }
        });
        std::printf("{\"op\":\"parts\",\"exchange_ms\":%.4f,\"ui_as_is_ms\":%.4f,"
                    "\"ui_update_only_ms\":%.4f,\"ui_no_invalidate_ms\":%.4f,"
                    "\"full_repaint_ms\":%.4f,\"ui_per_step_ms\":%.4f,\"ui_paced_ms\":%.4f,"
                    "\"file_write_ms\":%.4f,\"plain_file_write_ms\":%.4f}\n",
                    exchange, uiAsIs, uiUpdateOnly, uiNoInvalidate, fullRepaint, uiPerStep, uiPaced, atomicWrite,
                    plainWrite);
        std::fflush(stdout);
        return 0;
    }

    Options m_options;
    CBenchUserInterface m_ui;
    CCountingPort m_port;
    CRssSampler m_sampler;
    std::unique_ptr<CKelvaneDlg> m_dlg;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--port")
            options.port = value;
        else if (key == "--op")
            options.op = value;
        else if (key == "--folder")
            options.folder = QDir(value).absolutePath();
        else if (key == "--repeat")
            options.repeat = value.toInt();
        else if (key == "--samples")
            options.samples = value.toInt();
        else if (key == "--hidden")
            options.hidden = value.toInt() != 0;
        else if (key == "--log-window")
            options.logWindow = value.toInt() != 0;
        else {
            std::fprintf(stderr, "bench_dialog: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (options.port.isEmpty() || options.op.isEmpty()) {
        std::fprintf(stderr, "usage: bench_dialog --port PATH --op upload|download|upimage|finger-wait|parts "
                             "[--folder DIR] [--repeat N] [--samples N] [--hidden 1] [--log-window 1]\n");
        return 2;
    }

    // The dialog remembers its port, rate and folders: in a folder of this run's own, never the
    // user's settings and never another run's.
    QTemporaryDir settingsHome;
    if (!settingsHome.isValid()) {
        std::fprintf(stderr, "bench_dialog: no temporary settings folder\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome.path()));
    QApplication app(argc, argv);
    if (const char* kb = std::getenv("KELVANE_BENCH_PIXMAP_CACHE_KB"))
        QPixmapCache::setCacheLimit(std::atoi(kb));
    InstallStringTable(app);
    InstallProtocolReporter();
    CBench bench(options);
    return bench.Run();
}
