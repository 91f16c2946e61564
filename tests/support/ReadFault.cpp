// Preloaded into the real binary next to the simulated module: something befalls
// one file while the tool reads it. A read that would cross the chosen byte stops
// short of it, so the fault meets the read that starts there.
//   OLMREADFAULT_FILE    the file
//   OLMREADFAULT_OFFSET  the chosen byte (decimal)
//   OLMREADFAULT_MODE    what befalls it there:
//     eio (or unset)          every read from there on fails with EIO, as on a bad sector
//     eintr                   that read fails once with EINTR, as when a signal arrives
//     rewrite                 before that read the file is rewritten in place with the
//                             contents of OLMREADFAULT_SOURCE, as "cp" does (O_TRUNC, write)
//     rewrite-keeping-times   the same, then its times are set back, as "cp -p" does
//     rename                  before that read OLMREADFAULT_SOURCE is renamed over the name
//     rewrite-within-tick     before that read the file is rewritten in place, and fstat of
//                             it answers from then on as just before: a rewrite within one
//                             tick of a coarse clock, which leaves size and times as they were
//     rewrite-linked-keeping-times  rewrite-keeping-times, with a second name (a hard link,
//                             the name with ".link" after it) given to the file meanwhile
//     stat-regular            no read fault: stat of the file's name reports a regular file,
//                             as if the name had changed hands just after that check
//   OLMREADFAULT_SOURCE  the other file of rewrite and rename
//   OLMREADFAULT_LOG     gets one line each time the fault acts, so that a test can
//                        tell that its fault was met
// Two modes befall the run's other files and need no OLMREADFAULT_FILE:
//     no-dev-null             opening "/dev/null" fails with ENOENT, as in a bare
//                             container or chroot
//     replace-locked-node     right after the first exclusive flock on a file named
//                             "hidraw" succeeds, a new empty file is renamed over that
//                             name, as if the node had been made anew between the lock
//                             and the open

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace {

std::string_view Mode()
{
    const char* mode = std::getenv("OLMREADFAULT_MODE");
    return mode != nullptr ? mode : "eio";
}

ssize_t RealRead(int descriptor, void* buffer, size_t count)
{
    using ReadFunction = ssize_t (*)(int, void*, size_t);
    static const ReadFunction next = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    return next(descriptor, buffer, count);
}

bool IsTheFaultyFile(int descriptor)
{
    const char* name = std::getenv("OLMREADFAULT_FILE");
    struct stat named;
    struct stat opened;
    return name != nullptr && stat(name, &named) == 0 && fstat(descriptor, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

void NoteFault(const char* what, off_t position)
{
    const char* log = std::getenv("OLMREADFAULT_LOG");
    if (log == nullptr) {
        return;
    }
    const int descriptor = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return;
    }
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%s at %lld\n", what, static_cast<long long>(position));
    if (write(descriptor, line, static_cast<size_t>(length)) < 0) {
        // Nothing to do: the test then sees no fault met.
    }
    close(descriptor);
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Sets the file's times back to `before`. That moves its status-change time, and
// within one tick of the clock it would not: then it is set again once the clock
// has moved on, so that the rewrite always shows in that time alone.
void SetTimesBack(int descriptor, const struct stat& before)
{
    const timespec times[2] = {before.st_atim, before.st_mtim};
    const timespec pause = {0, 1000000};
    struct stat after;
    while (futimens(descriptor, times) == 0 && fstat(descriptor, &after) == 0 &&
           SameTime(after.st_ctim, before.st_ctim)) {
        nanosleep(&pause, nullptr);
    }
}

// Writes the source's contents over the file, keeping the file itself (its inode).
void RewriteInPlace(const char* file, bool keepingTimes)
{
    struct stat before;
    stat(file, &before);
    const int source = open(std::getenv("OLMREADFAULT_SOURCE"), O_RDONLY | O_CLOEXEC);
    const int target = open(file, O_WRONLY | O_TRUNC | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t got; (got = RealRead(source, buffer, sizeof buffer)) > 0;) {
        if (write(target, buffer, static_cast<size_t>(got)) != got) {
            break;
        }
    }
    if (keepingTimes) {
        SetTimesBack(target, before);
    }
    close(target);
    close(source);
}

// rewrite-within-tick: the file's state just before the rewrite, which fstat reports from then on.
struct stat stateBeforeRewrite;
bool stateFrozen = false;

template <typename Status>
int RealFstat(const char* symbol, int descriptor, Status* status)
{
    using Function = int (*)(int, Status*);
    static const Function next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
    return next(descriptor, status);
}

// fstat or fstat64 as the named symbol, giving the rewritten file its size, link count and times from before the rewrite.
template <typename Status>
int FstatFaked(const char* symbol, int descriptor, Status* status)
{
    const int result = RealFstat(symbol, descriptor, status);
    if (result == 0 && stateFrozen && status->st_dev == stateBeforeRewrite.st_dev &&
        status->st_ino == stateBeforeRewrite.st_ino) {
        status->st_size = stateBeforeRewrite.st_size;
        status->st_nlink = stateBeforeRewrite.st_nlink;
        status->st_mtim = stateBeforeRewrite.st_mtim;
        status->st_ctim = stateBeforeRewrite.st_ctim;
    }
    return result;
}

void RewriteWithinTick(const char* file)
{
    stat(file, &stateBeforeRewrite);
    RewriteInPlace(file, false);
    stateFrozen = true;
}

// Rewrites the file in place, gives it a second name and sets its times back: its
// status-change time moves together with its link count, as when a rename over the
// name takes its only one.
void RewriteLinkedKeepingTimes(const char* file)
{
    struct stat before;
    stat(file, &before);
    RewriteInPlace(file, false);
    link(file, (std::string(file) + ".link").c_str());
    const int descriptor = open(file, O_WRONLY | O_CLOEXEC);
    SetTimesBack(descriptor, before);
    close(descriptor);
}

// stat or stat64 as the named symbol, with the file's name reported as a regular file in stat-regular.
template <typename Status>
int StatFaked(const char* symbol, const char* name, Status* status)
{
    using Function = int (*)(const char*, Status*);
    static const Function realStat = reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
    const int result = realStat(name, status);
    const char* file = std::getenv("OLMREADFAULT_FILE");
    if (result == 0 && Mode() == "stat-regular" && file != nullptr && std::strcmp(name, file) == 0) {
        NoteFault("stat-regular", 0);
        status->st_mode = (status->st_mode & ~S_IFMT) | S_IFREG;
    }
    return result;
}

}  // namespace

extern "C" ssize_t read(int descriptor, void* buffer, size_t count)
{
    static bool acted = false;
    const std::string_view mode = Mode();
    if (mode == "stat-regular" || !IsTheFaultyFile(descriptor)) {
        return RealRead(descriptor, buffer, count);
    }
    const char* offsetText = std::getenv("OLMREADFAULT_OFFSET");
    const off_t chosenByte = offsetText != nullptr ? static_cast<off_t>(std::strtoll(offsetText, nullptr, 10)) : 0;
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    if (position < chosenByte) {
        if (static_cast<off_t>(count) > chosenByte - position) {
            count = static_cast<size_t>(chosenByte - position);
        }
        return RealRead(descriptor, buffer, count);
    }
    if (mode == "eio") {
        NoteFault("EIO", position);
        errno = EIO;
        return -1;
    }
    if (acted) {
        return RealRead(descriptor, buffer, count);
    }
    acted = true;
    const char* file = std::getenv("OLMREADFAULT_FILE");
    NoteFault(std::string(mode).c_str(), position);
    if (mode == "eintr") {
        errno = EINTR;
        return -1;
    }
    if (mode == "rewrite" || mode == "rewrite-keeping-times") {
        RewriteInPlace(file, mode == "rewrite-keeping-times");
    } else if (mode == "rewrite-within-tick") {
        RewriteWithinTick(file);
    } else if (mode == "rewrite-linked-keeping-times") {
        RewriteLinkedKeepingTimes(file);
    } else if (mode == "rename") {
        rename(std::getenv("OLMREADFAULT_SOURCE"), file);
    }
    return RealRead(descriptor, buffer, count);
}

// glibc exports both names; the tool may call either.
extern "C" int stat(const char* name, struct stat* status)
{
    return StatFaked("stat", name, status);
}

extern "C" int stat64(const char* name, struct stat64* status)
{
    return StatFaked("stat64", name, status);
}

extern "C" int fstat(int descriptor, struct stat* status)
{
    return FstatFaked("fstat", descriptor, status);
}

extern "C" int fstat64(int descriptor, struct stat64* status)
{
    return FstatFaked("fstat64", descriptor, status);
}

namespace {

// An open call with "/dev/null" refused in no-dev-null; `open` makes the real call.
template <typename Open>
int OpenFaked(const char* path, Open open)
{
    if (Mode() == "no-dev-null" && path != nullptr && std::strcmp(path, "/dev/null") == 0) {
        NoteFault("no-dev-null", 0);
        errno = ENOENT;
        return -1;
    }
    return open();
}

// The mode argument, which the caller passes only when it creates a file.
mode_t ModeArgument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

template <typename Function>
Function Next(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

// Puts a new empty file in place of the one `lock` holds, by its name, when
// that is a module's node; true when it did.
bool ReplaceLockedNode(int lock)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", lock);
    char name[4096];
    const ssize_t length = readlink(link, name, sizeof name - 1);
    if (length <= 0) {
        return false;
    }
    name[length] = '\0';
    const char* base = std::strrchr(name, '/');
    if (base == nullptr || std::strcmp(base + 1, "hidraw") != 0) {
        return false;
    }
    const std::string fresh = std::string(name) + ".fresh";
    const int created = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (created < 0) {
        return false;
    }
    close(created);
    if (rename(fresh.c_str(), name) != 0) {
        return false;
    }
    NoteFault("replace-locked-node", 0);
    return true;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    static const OpenFunction next = Next<OpenFunction>("open");
    return OpenFaked(path, [&] { return next(path, flags, mode); });
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    static const OpenFunction next = Next<OpenFunction>("open64");
    return OpenFaked(path, [&] { return next(path, flags, mode); });
}

extern "C" int openat(int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    static const OpenAtFunction next = Next<OpenAtFunction>("openat");
    return OpenFaked(path, [&] { return next(directory, path, flags, mode); });
}

extern "C" int flock(int descriptor, int operation)
{
    using FlockFunction = int (*)(int, int);
    static const FlockFunction next = Next<FlockFunction>("flock");
    static bool replaced = false;
    const int result = next(descriptor, operation);
    if (result == 0 && (operation & LOCK_EX) != 0 && Mode() == "replace-locked-node" && !replaced) {
        replaced = ReplaceLockedNode(descriptor);
    }
    return result;
}
