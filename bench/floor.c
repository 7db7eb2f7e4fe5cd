/* The floor for one run: the same file input and output as the program and nothing else. It
 * opens both files, reads the picture in 128-byte requests, writes one short line and closes
 * both. Built with FLOOR_SAME_CALLS (POSIX only) it also makes the program's other calls: at its
 * start the test of the three standard descriptors, the three signal settings and the signal
 * mask, and the two status queries, of the picture's handle and of the result's name before it
 * is created. */
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#define FLOOR_FLAGS O_BINARY
#else
#include <unistd.h>
#define FLOOR_FLAGS O_CLOEXEC
#endif
#ifdef FLOOR_SAME_CALLS
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

static void onInterrupt(int signal) { (void)signal; }

static void startAsTheProgramDoes(void) {
    struct pollfd standard[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    struct sigaction ignore = {0};
    struct sigaction interrupt = {0};
    sigset_t unblock;
    (void)poll(standard, 3, 0);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, 0);
    sigaction(SIGXFSZ, &ignore, 0);
    interrupt.sa_handler = onInterrupt;
    sigaction(SIGINT, &interrupt, 0);
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGINT);
    sigprocmask(SIG_UNBLOCK, &unblock, 0);
}
#endif

int main(void) {
    char buffer[128];
#ifdef FLOOR_SAME_CALLS
    struct stat status;
    startAsTheProgramDoes();
#endif
    int in = open("test.dat", O_RDONLY | FLOOR_FLAGS);
    if (in < 0) return 2;
#ifdef FLOOR_SAME_CALLS
    if (fstat(in, &status) != 0) return 6;
    (void)stat("test.res", &status);
#endif
    int out = open("test.res", O_WRONLY | O_CREAT | O_TRUNC | FLOOR_FLAGS, 0666);
    if (out < 0) return 5;
    while (read(in, buffer, sizeof buffer) > 0) {
    }
    close(in);
    if (write(out, "0 0\r\n", 5) != 5) return 101;
    close(out);
    return 0;
}
