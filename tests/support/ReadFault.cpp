// Preloaded into the real binary next to the simulated module: the reads of one
// file fail with EIO from a chosen byte on, as on a bad sector of a memory stick.
// A read that would cross that byte stops short of it, so the byte before it is
// the last one read.
//   OLMREADFAULT_FILE    the file whose reads fail
//   OLMREADFAULT_OFFSET  the first byte that cannot be read (decimal)
//   OLMREADFAULT_LOG     gets one line for each read made to fail, so that a
//                        test can tell that its fault was met

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

bool IsTheFaultyFile(int descriptor)
{
    const char* name = std::getenv("OLMREADFAULT_FILE");
    struct stat named;
    struct stat opened;
    return name != nullptr && stat(name, &named) == 0 && fstat(descriptor, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

void NoteFault(off_t position)
{
    const char* log = std::getenv("OLMREADFAULT_LOG");
    if (log == nullptr) {
        return;
    }
    const int descriptor = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return;
    }
    char line[64];
    const int length = std::snprintf(line, sizeof line, "EIO at %lld\n", static_cast<long long>(position));
    if (write(descriptor, line, static_cast<size_t>(length)) < 0) {
        // Nothing to do: the test then sees no fault met.
    }
    close(descriptor);
}

}  // namespace

extern "C" ssize_t read(int descriptor, void* buffer, size_t count)
{
    static const ReadFunction realRead = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    if (IsTheFaultyFile(descriptor)) {
        const char* offsetText = std::getenv("OLMREADFAULT_OFFSET");
        const off_t badByte = offsetText != nullptr ? static_cast<off_t>(std::strtoll(offsetText, nullptr, 10)) : 0;
        const off_t position = lseek(descriptor, 0, SEEK_CUR);
        if (position >= badByte) {
            NoteFault(position);
            errno = EIO;
            return -1;
        }
        if (static_cast<off_t>(count) > badByte - position) {
            count = static_cast<size_t>(badByte - position);
        }
    }
    return realRead(descriptor, buffer, count);
}
