// bench_echo: the smallest peer a pseudo-terminal can have. It prints the slave path, then
// writes back every byte it reads, as soon as it reads it. The round trip through it is the
// limit of this machine for a command and its answer.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("bench_echo: posix_openpt");
        return 1;
    }
    // Raw on the slave side too, so that nothing is translated before the host sets its mode.
    const char* slave = ptsname(master);
    const int s = open(slave, O_RDWR | O_NOCTTY);
    if (s >= 0) {
        termios tio{};
        tcgetattr(s, &tio);
        cfmakeraw(&tio);
        tcsetattr(s, TCSANOW, &tio);
        close(s);
    }
    std::printf("%s\n", slave);
    std::fflush(stdout);
    signal(SIGPIPE, SIG_IGN);

    unsigned char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (p.revents & POLLIN) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                for (ssize_t off = 0; off < n;) {
                    const ssize_t w = write(master, buf + off, static_cast<size_t>(n - off));
                    if (w > 0)
                        off += w;
                    else if (w < 0 && errno != EINTR && errno != EAGAIN)
                        return 1;
                }
                continue;
            }
        }
        if (p.revents & (POLLHUP | POLLERR)) {
            // No host has the slave open: wait a little and look again.
            usleep(2000);
        }
    }
}
