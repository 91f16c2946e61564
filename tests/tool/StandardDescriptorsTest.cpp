#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "StandardDescriptors.h"

namespace {

// What a child found wrong, one bit each, as its exit status.
const int NotOpen = 1;
const int NotNull = 2;
const int NotWritable = 4;
const int OpenLeftChanged = 8;
const int DescriptorLeaked = 16;
const int SaidNotFilled = 32;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// In a child: closes the descriptors of `closedMask` (bit d for descriptor d),
// calls OpenClosedStandardDescriptors and checks each of 0, 1 and 2. Only
// async-signal-safe calls after the fork; the verdict is the exit status.
int FindingsWithClosed(unsigned closedMask)
{
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        struct stat null;
        struct stat before[3];
        if (stat("/dev/null", &null) != 0) {
            _exit(NotOpen);
        }
        for (int d = 0; d <= 2; ++d) {
            if (fstat(d, &before[d]) != 0) {
                _exit(NotOpen);
            }
        }
        // The lowest free descriptor, before the standard ones are closed and after they are opened again.
        const int firstFree = open("/dev/null", O_RDONLY);
        close(firstFree);
        for (int d = 0; d <= 2; ++d) {
            if (closedMask & (1u << d)) {
                close(d);
            }
        }
        int findings = OpenClosedStandardDescriptors() ? 0 : SaidNotFilled;
        for (int d = 0; d <= 2; ++d) {
            struct stat now;
            if (fstat(d, &now) != 0) {
                findings |= NotOpen;
                continue;
            }
            if (!(closedMask & (1u << d))) {
                findings |= SameFile(now, before[d]) ? 0 : OpenLeftChanged;
                continue;
            }
            findings |= SameFile(now, null) ? 0 : NotNull;
            // Output to a closed descriptor is lost quietly, not refused.
            if (d > 0 && write(d, "x", 1) != 1) {
                findings |= NotWritable;
            }
        }
        findings |= open("/dev/null", O_RDONLY) == firstFree ? 0 : DescriptorLeaked;
        _exit(findings);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Every combination of closed standard descriptors: each closed one is open on
// /dev/null afterwards and takes output, the call says so, the open ones are left as they were,
// and no descriptor is left over.
TEST(StandardDescriptors, EachClosedOneIsOpenedOnDevNull)
{
    for (unsigned closedMask = 0; closedMask < 8; ++closedMask) {
        std::string closed;
        for (int d = 0; d <= 2; ++d) {
            if (closedMask & (1u << d)) {
                closed += " " + std::to_string(d);
            }
        }
        SCOPED_TRACE("closed:" + closed);
        EXPECT_EQ(FindingsWithClosed(closedMask), 0);
    }
}

}  // namespace
