/* The floor for a batch: only the system calls the job needs, on as many threads as asked. For
 * each folder of a NUL-separated list: open the folder; open test.dat in it, read it in 128-byte
 * requests, close it; create test.res, write one short line, close it; close the folder. With
 * --own-table each thread first takes a descriptor table of its own (unshare), as figures-batch's
 * workers do; without it they share the process's one. With --same-calls it also asks the three
 * status questions that figures-batch asks of each folder (the folder's identity, what kind of
 * file test.dat is, whether test.res is test.dat), so that it makes exactly figures-batch's calls.
 * Usage: figures_batch_floor [--own-table] [--same-calls] THREADS LIST */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** names;
static size_t count;
static atomic_size_t next;
static int ownTable;
static int sameCalls;

static void* work(void* unused) {
    (void)unused;
    char buffer[128];
    if (ownTable && unshare(CLONE_FILES) != 0) perror("unshare");
    for (size_t at; (at = atomic_fetch_add(&next, 1)) < count;) {
        int folder = open(names[at], O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat status;
        if (sameCalls && fstat(folder, &status) != 0) perror("fstat");
        int in = openat(folder, "test.dat", O_RDONLY | O_CLOEXEC);
        if (in >= 0) {
            if (sameCalls && fstat(in, &status) != 0) perror("fstat");
            if (sameCalls) (void)fstatat(folder, "test.res", &status, 0);
            while (read(in, buffer, sizeof buffer) > 0) {
            }
            close(in);
            int out = openat(folder, "test.res", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (out >= 0) {
                if (write(out, "0 0\r\n", 5) != 5) perror("write");
                close(out);
            }
        }
        close(folder);
    }
    return NULL;
}

int main(int argc, char** argv) {
    for (;;) {
        if (argc > 3 && strcmp(argv[1], "--own-table") == 0) {
            ownTable = 1;
        } else if (argc > 3 && strcmp(argv[1], "--same-calls") == 0) {
            sameCalls = 1;
        } else {
            break;
        }
        --argc;
        ++argv;
    }
    if (argc != 3) return 2;
    int threads = atoi(argv[1]);
    int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (threads < 1 || fd < 0 || fstat(fd, &status) != 0) return 2;
    char* list = malloc((size_t)status.st_size + 1);
    size_t length = 0;
    for (ssize_t got; (got = read(fd, list + length, (size_t)status.st_size - length)) > 0;) {
        length += (size_t)got;
    }
    close(fd);
    list[length] = '\0';
    for (size_t at = 0; at < length; ++at) count += list[at] == '\0';
    names = malloc(count * sizeof *names);
    size_t name = 0;
    for (size_t at = 0; at < length; at += strlen(list + at) + 1) names[name++] = list + at;
    pthread_t* workers = malloc((size_t)threads * sizeof *workers);
    for (int t = 0; t < threads; ++t) pthread_create(&workers[t], NULL, work, NULL);
    for (int t = 0; t < threads; ++t) pthread_join(workers[t], NULL);
    return 0;
}
