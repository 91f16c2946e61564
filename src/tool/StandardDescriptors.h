#ifndef OLMTOOL_TOOL_STANDARDDESCRIPTORS_H
#define OLMTOOL_TOOL_STANDARDDESCRIPTORS_H

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. A run started
// with one closed (by a launcher, a cron job, ">&-") would otherwise give it to the
// first file it opens, the module's device node above all, and every line meant
// for standard output would go to the module as reports. Output to a closed
// standard output is then lost, as it would have been.
// False when a closed one could not be filled (no /dev/null, as in a bare
// container or chroot): the run must then open nothing, as whatever it opened
// next would take that descriptor.
bool OpenClosedStandardDescriptors();

#endif
