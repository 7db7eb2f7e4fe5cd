/* A stand-in that tools/check_lean.sh finds lean: on a 58 x 58 picture it makes the very system
 * calls of the program's run and nothing else, and writes the program's result for that
 * picture. Built with one of these defined, it is not lean in one way only:
 *   PLANT_ALLOCATION  allocates before its first own call (so its calls stay the same)
 *   PLANT_EXTRA_CALL  makes one more system call
 *   PLANT_LIBRARY     calls the maths library, linked with it (-lm), beside the C library */
#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static void interrupted(int signal) { (void)signal; }

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
#ifdef PLANT_ALLOCATION
    volatile char* taken = malloc(16);
    if (taken == NULL) return 100;
    taken[0] = 1;
#endif
#ifdef PLANT_LIBRARY
    /* A call into the library, so that it is needed; never a system call. */
    if (cos((double)argc) > 2.0) return 100;
#endif
    struct pollfd standard[3] = {{.fd = 0}, {.fd = 1}, {.fd = 2}};
    poll(standard, 3, 0);
    struct sigaction ignore = {.sa_handler = SIG_IGN};
    struct sigaction caught = {.sa_handler = interrupted};
    sigaction(SIGPIPE, &ignore, NULL);
    sigaction(SIGXFSZ, &ignore, NULL);
    sigaction(SIGINT, &caught, NULL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, NULL);
#ifdef PLANT_EXTRA_CALL
    getppid();
#endif
    int in = open("test.dat", O_RDONLY | O_CLOEXEC);
    if (in < 0) return 2;
    struct stat status;
    if (fstat(in, &status) != 0) return 2;
    (void)stat("test.res", &status);
    int out = open("test.res", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) return 5;
    char buffer[128];
    for (int reads = 0; reads < 27; ++reads) {
        if (read(in, buffer, sizeof buffer) <= 0) return 100;
    }
    close(in);
    if (write(out, "58 2\r\n", 6) != 6) return 101;
    close(out);
    return 0;
}
