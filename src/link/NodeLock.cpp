/*
 * Holds a module's node alone by an exclusive flock: LockNode takes it, NodeLockedAt checks that
 * the path still names that node, and ReleaseNodeLock closes it.
 */
#include "NodeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool LockNode(const std::string& path, int* lock)
{
    *lock = -1;
    const int node = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (node < 0) {
        // Only a missing name passes, with no lock held; a permission or any other open error
        // refuses.
        return errno == ENOENT;
    }
    if (flock(node, LOCK_EX | LOCK_NB) != 0) {
        close(node);
        return false;
    }
    *lock = node;
    return true;
}

bool NodeLockedAt(const std::string& path, int lock)
{
    if (lock < 0) {
        return true;
    }
    struct stat named;
    struct stat locked;
    return stat(path.c_str(), &named) == 0 && fstat(lock, &locked) == 0 && named.st_dev == locked.st_dev &&
           named.st_ino == locked.st_ino;
}

void ReleaseNodeLock(int& lock)
{
    if (lock >= 0) {
        close(lock);
    }
    lock = -1;
}
