/* The floor for figures-explain: a program that writes the very bytes it writes, as it writes
 * them, and does nothing else. The bytes are read once from files that figures-explain made.
 * The report goes to standard output in one write (more only after a short one); a drawing is
 * written whole into a new file beside its name, with the mode and the flush to disk of a
 * drawing, and put in its place by a rename.
 *   explain_floor REPORT [DRAWING_BYTES DRAWING]
 * POSIX only. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The whole file, in one buffer of its size; exits with status 2 when it cannot be read. */
static char* readWhole(const char* name, size_t* size) {
    int in = open(name, O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (in < 0 || fstat(in, &status) != 0) exit(2);
    *size = (size_t)status.st_size;
    char* bytes = malloc(*size + 1);
    size_t done = 0;
    while (bytes != NULL && done < *size) {
        ssize_t got = read(in, bytes + done, *size - done);
        if (got <= 0) exit(2);
        done += (size_t)got;
    }
    if (bytes == NULL) exit(2);
    close(in);
    return bytes;
}

static int writeAll(int out, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t put = write(out, bytes, size);
        if (put <= 0) return 3;
        bytes += put;
        size -= (size_t)put;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: %s REPORT [DRAWING_BYTES DRAWING]\n", argv[0]);
        return 2;
    }
    size_t reportSize = 0;
    char* report = readWhole(argv[1], &reportSize);
    if (argc == 4) {
        /* figures-explain draws before it reports. */
        size_t drawingSize = 0;
        char* drawing = readWhole(argv[2], &drawingSize);
        char temporary[4096];
        if (snprintf(temporary, sizeof temporary, ".%s.floor", argv[3]) >= (int)sizeof temporary)
            return 2;
        int out = open(temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) return 3;
        if (writeAll(out, drawing, drawingSize) != 0 || fchmod(out, 0644) != 0 || fsync(out) != 0)
            return 3;
        if (close(out) != 0 || rename(temporary, argv[3]) != 0) return 3;
    }
    return writeAll(STDOUT_FILENO, report, reportSize);
}
