#ifndef OLMTOOL_LINK_NODELOCK_H
#define OLMTOOL_LINK_NODELOCK_H

#include <string>

// hidraw lets any number of processes open a module's node, and two runs at once
// would each program what it read before the other's change. A run therefore
// holds the node alone, by flock on the node itself: the convention that other
// programs honour for device nodes, and one that goes with the process however
// it ends. Linux keeps flock and fcntl (POSIX record) locks apart, so a program
// that holds the node by an fcntl lock alone is not seen; flock is kept all the
// same, as the convention for device nodes.

// Opens the node at `path` (read-only, close-on-exec, non-blocking) and takes an
// exclusive lock on it without waiting; `*lock` then holds the descriptor. `*lock`
// is set to -1 first, so it must hold no lock already. True also when no file has
// that name (a HID backend whose paths are not device nodes, which claims the
// interface itself), `*lock` staying -1. False, nothing held, when the node does
// not open or another open of it holds the lock, in another process or in this one.
bool LockNode(const std::string& path, int* lock);

// Whether `path` still names the node that `lock` holds (same device and inode),
// so that what was opened by that name afterwards is the node locked: false
// once the node was removed or another file put in its place. True when `lock`
// is -1 (LockNode took no lock, so there is nothing to compare).
bool NodeLockedAt(const std::string& path, int lock);

// Lets go of a lock that LockNode took; -1 afterwards. Safe to repeat.
void ReleaseNodeLock(int& lock);

#endif
