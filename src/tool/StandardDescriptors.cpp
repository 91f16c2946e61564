#include "StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool OpenClosedStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one, as those below it are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened != descriptor) {
            if (opened >= 0) {
                close(opened);
            }
            return false;
        }
    }
    return true;
}
