// Turnaround: how many simple commands per second cross a pseudo-terminal.
//
//   BM_RawEcho             24 bytes out and 24 back with write/poll/read against bench_echo:
//                          the limit of this machine (KELVANE_BENCH_ECHO_PORT).
//   BM_SerialEcho          the same round trip through CSerial (the host's port class) against
//                          a second bench_echo (KELVANE_BENCH_SERIAL_ECHO_PORT): what the port
//                          class adds.
//   BM_GetEnrollCount      Get Enroll Count through SendCommand (CSerial, checksum, check)
//                          against the unpaced simulator (KELVANE_BENCH_SIM_PORT).
//
// A benchmark whose port variable is not set is skipped. Each port is opened once for the whole
// program, as a host keeps its port open; a host reopening the simulator's port at once may find
// it still flushing after the previous close.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "protocol/Commands.h"
#include "protocol/Exchange.h"
#include "protocol/Session.h"
#include "serial/Serial.h"
#include "protocol/Packet.h"
#include "protocol/Report.h"
#include "serial/Serial.h"

namespace {

// The host's session, on a port of its own.
ModuleSession& Host()
{
    static ModuleSession session;
    return session;
}

std::string PortFromEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

int OpenRaw(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 1000);
        }
    }
    return true;
}

bool ReadAll(int fd, std::uint8_t* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = read(fd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            return false;
    }
    return true;
}

int g_rawEcho = -1;   // an echo's port, raw
CSerial g_serialEcho; // a second echo's port, through CSerial (which takes its port for itself)

void BM_RawEcho(benchmark::State& state)
{
    const int fd = g_rawEcho;
    if (fd < 0) {
        state.SkipWithError("no echo port (KELVANE_BENCH_ECHO_PORT)");
        return;
    }
    std::uint8_t out[CMD_PACKET_SIZE] = {0x55, 0xAA, 0x28, 0x01};
    std::uint8_t in[CMD_PACKET_SIZE];
    for (auto _ : state) {
        if (!WriteAll(fd, out, sizeof out) || !ReadAll(fd, in, sizeof in)) {
            state.SkipWithError("echo failed");
            break;
        }
        benchmark::DoNotOptimize(in);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SerialEcho(benchmark::State& state)
{
    if (!g_serialEcho.IsOpen()) {
        state.SkipWithError("no second echo port (KELVANE_BENCH_SERIAL_ECHO_PORT)");
        return;
    }
    CSerial& port = g_serialEcho;
    std::uint8_t out[CMD_PACKET_SIZE] = {0x55, 0xAA, 0x28, 0x01};
    std::uint8_t in[CMD_PACKET_SIZE];
    for (auto _ : state) {
        std::uint32_t got = 0;
        if (port.Write(out, sizeof out, nullptr, TIMEOUT_STANDARD) ||
            port.Read(in, sizeof in, &got, TIMEOUT_STANDARD) || got != sizeof in) {
            state.SkipWithError("echo through CSerial failed");
            break;
        }
        benchmark::DoNotOptimize(in);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GetEnrollCount(benchmark::State& state)
{
    if (!Host().Port().IsOpen()) {
        state.SkipWithError("no simulator port (KELVANE_BENCH_SIM_PORT)");
        return;
    }
    for (auto _ : state) {
        InitPacketIn(Host().packetBuf, CMD_GET_ENROLL_COUNT, true);
        AddCheckSumTo(Host().packetBuf, true);
        if (!SendCommand(Host(), CMD_GET_ENROLL_COUNT) || GetWord(Host().packetBuf, OFF_RET) != 0) {
            std::fprintf(stderr, "Get Enroll Count failed after %lld commands: port error %u\n",
                         static_cast<long long>(state.iterations()),
                         SerialErrorNumber(Host().Port().LastError()));
            state.SkipWithError("Get Enroll Count failed");
            break;
        }
        benchmark::DoNotOptimize(Host().packetBuf);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RawEcho)->UseRealTime();
BENCHMARK(BM_SerialEcho)->UseRealTime();
BENCHMARK(BM_GetEnrollCount)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // A communication failure is printed, never shown in a box.
    SetMessageReporter([](const std::string& text, const std::string& caption, unsigned) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const std::string echo = PortFromEnv("KELVANE_BENCH_ECHO_PORT");
    if (!echo.empty() && (g_rawEcho = OpenRaw(echo)) < 0)
        std::fprintf(stderr, "cannot open the echo's port %s\n", echo.c_str());
    const std::string echo2 = PortFromEnv("KELVANE_BENCH_SERIAL_ECHO_PORT");
    if (!echo2.empty() && (g_serialEcho.Open(echo2.c_str(), true) ||
                           g_serialEcho.SetLineFormat(115200, 8, NOPARITY, ONESTOPBIT))) {
        std::fprintf(stderr, "cannot open the second echo's port %s\n", echo2.c_str());
        g_serialEcho.Close();
    }
    const std::string simPort = PortFromEnv("KELVANE_BENCH_SIM_PORT");
    if (!simPort.empty() &&
        (Host().Port().Open(simPort.c_str(), true) ||
         Host().Port().SetLineFormat(115200, 8, NOPARITY, ONESTOPBIT))) {
        std::fprintf(stderr, "cannot open the simulator's port %s\n", simPort.c_str());
        Host().Port().Close();
    }
    Host().Port().Purge();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Host().Port().Close();
    if (g_rawEcho >= 0)
        close(g_rawEcho);
    return 0;
}
