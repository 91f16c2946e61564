#ifndef OLMTOOL_TOOL_STANDARDDESCRIPTORS_H
#define OLMTOOL_TOOL_STANDARDDESCRIPTORS_H

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. A run started
// with one closed (by a launcher, a cron job, ">&-") would otherwise give it to the
// first file it opens, the module's device node above all, and every line meant
// for standard output would go to the module as reports. Output to a closed
// standard output is then lost, as it would have been.
void OpenClosedStandardDescriptors();

#endif
