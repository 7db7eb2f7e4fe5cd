/* The floor for one run: the same file input and output as the program and nothing else. It
 * opens both files, reads the picture in 128-byte requests, writes one short line and closes
 * both. */
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#define FLOOR_FLAGS O_BINARY
#else
#include <unistd.h>
#define FLOOR_FLAGS O_CLOEXEC
#endif

int main(void) {
    char buffer[128];
    int in = open("test.dat", O_RDONLY | FLOOR_FLAGS);
    if (in < 0) return 2;
    int out = open("test.res", O_WRONLY | O_CREAT | O_TRUNC | FLOOR_FLAGS, 0666);
    if (out < 0) return 5;
    while (read(in, buffer, sizeof buffer) > 0) {
    }
    close(in);
    if (write(out, "0 0\r\n", 5) != 5) return 101;
    close(out);
    return 0;
}
