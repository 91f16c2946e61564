#ifndef OLMTOOL_TESTS_SUPPORT_TOOLRUN_H
#define OLMTOOL_TESTS_SUPPORT_TOOLRUN_H

// Runs the real olmtool binary on a simulated module kept in a folder, as a user would.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SimModule.h"

namespace testsupport {

struct RunResult {
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error
    int status = -1;        // exit status; -1 when the process did not exit normally
    bool timedOut = false;  // killed after the time limit
    bool killed = false;    // killed because RunControl::killWhen said so
};

// How a run starts and when it is cut off.
struct RunControl {
    std::vector<int> closedDescriptors;  // standard descriptors the run starts without
    // Asked every few milliseconds while the run goes on; true kills it with SIGKILL.
    std::function<bool()> killWhen;
    // When set, the run starts with its standard output a full pipe, so that it
    // stops at its first line; once it waits there, this is called, and then its
    // output is read as usual (without the bytes that filled the pipe).
    std::function<void()> whileStdoutFull;
    // The largest file the run may write (RLIMIT_FSIZE), a write past it failing
    // with EFBIG instead of stopping the run; negative: no limit.
    long long fileSizeLimit = -1;
};

// A new empty folder, unique to this call, below $TMPDIR (or /tmp when TMPDIR is
// unset or empty, as the simulated module takes it for its own node); removed with
// all it holds when the test program exits. "" when it cannot be made.
std::string MakeTempFolder(const std::string& tag);

// Stores `module` in `folder`: configuration, memory and its report log (empty
// for a module made in the test); a failure to write is not reported.
void PutModule(const sim::SimModule& module, const std::string& folder);
// A new folder holding `module`.
std::string ModuleFolder(const std::string& tag, const sim::SimModule& module);
// Reads the module back from `folder`, with the reports of every run so far.
sim::SimModule TakeModule(const std::string& folder);

// A further library preloaded into a run, after the simulated module, with the settings it reads.
struct Preload {
    std::string library;                   // empty: none
    std::vector<std::string> environment;  // NAME=value
};

// Runs the olmtool of this build tree with `args`, the simulated module preloaded and kept in `folder`.
RunResult RunOlmtool(const std::vector<std::string>& args, const std::string& folder, int timeoutSeconds = 120,
                     const Preload& extra = {}, const RunControl& control = {});

// Makes every read of `file` fail with EIO from byte `offset` on (a read that
// would cross it stops short of it); each failed read adds a line to `log`.
Preload ReadFailsFrom(const std::string& file, long offset, const std::string& log);

// What the read-fault library (tests/support/ReadFault.cpp) makes befall a file.
enum class FileFault {
    FailWithEio,          // every read from the offset on
    InterruptOnce,        // the read at the offset fails once with EINTR
    RewriteInPlace,       // before the read at the offset, with the source's contents
    RewriteKeepingTimes,  // the same, with the file's times set back
    RenameOver,           // before the read at the offset, the source is renamed over the file
    StatAsRegular,        // stat of the file's name reports a regular file; no offset
    // Before the read at the offset, with the source's contents, fstat of the file
    // answering from then on as before it: a rewrite within one tick of a coarse clock.
    RewriteWithinTick,
    // RewriteKeepingTimes, the file given a second name (its name and ".link") meanwhile.
    RewriteLinkedKeepingTimes,
};

// Makes `fault` befall `file` at byte `offset` (a read that would cross it stops
// short of it); each time the fault acts, it adds a line to `log`. `source` is
// the other file of a rewrite or a rename.
Preload FileFaultAt(FileFault fault, const std::string& file, long offset, const std::string& log,
                    const std::string& source = "");

// The names of what the folder holds, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

// Writes `content` to folder/name and gives the path.
std::string WriteFile(const std::string& folder, const std::string& name, const std::string& content);

// One Intel HEX record line (without line end), checksum included.
std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data);

// Where the module's memory first differs from `wanted` (region by region), in
// words; empty when it holds every byte of it.
std::string FirstDifference(const sim::SimModule& module, const std::vector<std::vector<uint8_t>>& wanted);

// The lines of a transcript, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// What the read-fault library makes befall the run's own files rather than one named file.
enum class RunFault {
    NoDevNull,           // opening /dev/null fails with ENOENT
    NodeReplacedAtLock,  // right after the node's lock is taken, a new file is put in its place
};

// Makes `fault` befall the run; each time it acts, it adds a line to `log`.
Preload RunFaultOf(RunFault fault, const std::string& log);

}  // namespace testsupport

#endif
