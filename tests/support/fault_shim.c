/* A preloaded library that makes one system call of a program fail, for
 * tests that check what the program leaves behind when the system lets it
 * down. SORVANE_FAULT="name:N:error" fails the Nth call (counting from 1) of
 * `name` with EIO or ENOSPC or, for write and pwrite, "SHORT": half the bytes
 * are written and the call reports that. With SORVANE_FAULT_COUNT=file the
 * number of calls of each function is written to that file at exit. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* One index per wrapped function, used into names and counts; CALL_COUNT stays last to give the
   array size, and the order must match names. */
enum { OPEN, OPENAT, READ, PREAD, WRITE, PWRITE, FSYNC, FCHMOD, FCHOWN, FSETXATTR, RENAME, LINKAT, LINK, FTRUNCATE,
       CLOSE, RENAMEAT, SYNCFS, CALL_COUNT };
/* Listed in the same order as the enum; used to match the plan's function name and to label the
   counts at exit. */
static const char* const names[CALL_COUNT] = {"open",   "openat",    "read",   "pread",  "write",
                                              "pwrite", "fsync",     "fchmod", "fchown", "fsetxattr",
                                              "rename", "linkat",    "link",   "ftruncate", "close",
                                              "renameat", "syncfs"};

/* Every call of every wrapped function is counted here, with atomic increments since calls may
   come from several threads. */
static long counts[CALL_COUNT];
/* Stays -1 when there is no plan or the name is unknown; no call index equals -1, so then nothing
   fails. */
static int fault_call = -1;
/* Counts from 1; 0 never matches because the first counted call already yields 1. */
static long fault_at = 0;
/* Any error word other than ENOSPC, SHORT included, gives EIO; SHORT on a call that cannot be
   shortened therefore fails with EIO. */
static int fault_errno = EIO;
static int fault_short = 0;

/* Runs when the library is loaded. The plan must parse into a name of up to 31 non-colon
   characters, a number and an error word of up to 15 characters; for example "pwrite:3:SHORT"
   fails the third pwrite with a short write. */
__attribute__((constructor)) static void read_plan(void)
{
    const char* plan = getenv("SORVANE_FAULT");
    char name[32] = {0}, error[16] = {0};
    long at = 0;
    if (!plan || sscanf(plan, "%31[^:]:%ld:%15s", name, &at, error) != 3)
        return;
    for (int i = 0; i < CALL_COUNT; ++i)
        if (strcmp(name, names[i]) == 0)
            fault_call = i;
    fault_at = at;
    fault_short = strcmp(error, "SHORT") == 0;
    fault_errno = strcmp(error, "ENOSPC") == 0 ? ENOSPC : EIO;
}

/* Runs at exit and writes one "name count" line per function, for every function whether or not it
   failed. */
__attribute__((destructor)) static void write_counts(void)
{
    const char* file = getenv("SORVANE_FAULT_COUNT");
    FILE* out = file ? fopen(file, "w") : NULL;
    if (!out)
        return;
    for (int i = 0; i < CALL_COUNT; ++i)
        fprintf(out, "%s %ld\n", names[i], __atomic_load_n(&counts[i], __ATOMIC_RELAXED));
    fclose(out);
}

/* Nonzero when this call is the one to fail. */
static int fails(int call)
{
    /* The counter is incremented before the comparison, so n is the 1-based number of this call. */
    const long n = __atomic_add_fetch(&counts[call], 1, __ATOMIC_RELAXED);
    return call == fault_call && n == fault_at;
}

/* The mode is only read when O_CREAT or O_TMPFILE is set, since otherwise the caller passed no
   third argument; it is read as int because a mode_t is promoted in a variadic call. */
#define MODE_ARG(flags)                                   \
    mode_t mode = 0;                                      \
    if ((flags) & (O_CREAT | __O_TMPFILE)) {              \
        va_list args;                                     \
        va_start(args, flags);                            \
        mode = (mode_t)va_arg(args, int);                 \
        va_end(args);                                     \
    }

int open(const char* path, int flags, ...)
{
    MODE_ARG(flags)
    static int (*real)(const char*, int, ...);
    /* The real function is looked up once with RTLD_NEXT, which finds the next definition after
       this library, and is kept in the static. */
    if (!real)
        real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    if (fails(OPEN)) {
        errno = fault_errno;
        return -1;
    }
    return real(path, flags, mode);
}

/* Routed through open so its calls are counted and failed as "open". */
int open64(const char* path, int flags, ...)
{
    MODE_ARG(flags)
    return open(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    MODE_ARG(flags)
    static int (*real)(int, const char*, int, ...);
    if (!real)
        real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    if (fails(OPENAT)) {
        errno = fault_errno;
        return -1;
    }
    return real(dir, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static ssize_t (*real)(int, void*, size_t);
    if (!real)
        real = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (fails(READ)) {
        errno = fault_errno;
        return -1;
    }
    return real(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t at)
{
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real)
        real = (ssize_t (*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    if (fails(PREAD)) {
        errno = fault_errno;
        return -1;
    }
    return real(fd, buffer, count, at);
}

/* The 64-bit variants forward to the plain wrappers, so they share their counters and fault plans. */
ssize_t pread64(int fd, void* buffer, size_t count, off_t at) { return pread(fd, buffer, count, at); }

ssize_t write(int fd, const void* buffer, size_t count)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (fails(WRITE)) {
        /* A short write passes half the bytes, rounded down, to the real call and returns its
           result; for example 10 bytes writes 5 and returns 5. Counts of 0 or 1 cannot be halved,
           so they fail with errno instead. */
        if (fault_short && count > 1)
            return real(fd, buffer, count / 2);
        errno = fault_errno;
        return -1;
    }
    return real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t at)
{
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real)
        real = (ssize_t (*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    if (fails(PWRITE)) {
        if (fault_short && count > 1)
            return real(fd, buffer, count / 2, at);
        errno = fault_errno;
        return -1;
    }
    return real(fd, buffer, count, at);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t at) { return pwrite(fd, buffer, count, at); }

int close(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    const int failed = fails(CLOSE);
    const int result = real(fd); /* the descriptor is gone either way, as on a real failure */
    if (failed) {
        errno = fault_errno;
        return -1;
    }
    return result;
}

/* Defines a wrapper named Name with parameter list Params that forwards Args to the real function.
   Types is that function's parameter list, used for the cast of the dlsym result, and #Name turns
   the name into the symbol string for the lookup. */
#define FAULT_SIMPLE(Name, Call, Params, Args, Types)             \
    int Name Params                                               \
    {                                                             \
        static int(*real) Types;                                  \
        if (!real)                                                \
            real = (int(*) Types)dlsym(RTLD_NEXT, #Name);         \
        if (fails(Call)) {                                        \
            errno = fault_errno;                                  \
            return -1;                                            \
        }                                                         \
        return real Args;                                         \
    }

FAULT_SIMPLE(fsync, FSYNC, (int fd), (fd), (int))
FAULT_SIMPLE(fchmod, FCHMOD, (int fd, mode_t mode), (fd, mode), (int, mode_t))
FAULT_SIMPLE(fchown, FCHOWN, (int fd, uid_t uid, gid_t gid), (fd, uid, gid), (int, uid_t, gid_t))
FAULT_SIMPLE(fsetxattr, FSETXATTR, (int fd, const char* name, const void* value, size_t size, int flags),
             (fd, name, value, size, flags), (int, const char*, const void*, size_t, int))
FAULT_SIMPLE(rename, RENAME, (const char* from, const char* to), (from, to), (const char*, const char*))
FAULT_SIMPLE(linkat, LINKAT, (int from_dir, const char* from, int to_dir, const char* to, int flags),
             (from_dir, from, to_dir, to, flags), (int, const char*, int, const char*, int))
FAULT_SIMPLE(link, LINK, (const char* from, const char* to), (from, to), (const char*, const char*))
FAULT_SIMPLE(renameat, RENAMEAT, (int from_dir, const char* from, int to_dir, const char* to),
             (from_dir, from, to_dir, to), (int, const char*, int, const char*))
FAULT_SIMPLE(syncfs, SYNCFS, (int fd), (fd), (int))
FAULT_SIMPLE(ftruncate, FTRUNCATE, (int fd, off_t length), (fd, length), (int, off_t))

int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }
