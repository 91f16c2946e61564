#ifndef OLMTOOL_SIM_FAULTKINDS_H
#define OLMTOOL_SIM_FAULTKINDS_H

// The faults the simulated module can show, and the one table that says what
// each is called in a module folder, what its value may be and whether it
// waits in real time. The folder's reader and writer, the fuzzer and the
// sweep's coverage check all read the table, so a kind added here reaches them.

#include <climits>
#include <cstddef>
#include <string>

namespace sim {

// A fault strikes the report at `index`; a report that fails to write is not
// received, so the next write is at the same index again.
enum class FaultKind {
    WriteError,  // hid_write gives -1 at `index`: for that report and every later write of the run
    ReadError,   // hid_read gives -1 for the answer to report `index`
    NoAnswer,    // the answer to report `index` is withheld: hid_read gives 0 until the next report
    WrongEcho,   // the answer to report `index` echoes `value` in place of the command
    BadCount,    // the read-data answer to report `index` carries count `value`
    WriteZero,   // hid_write gives 0 `value` times before report `index` is written; -1: for ever
    WriteLate,   // hid_write gives 0 for `value` milliseconds before report `index` is written,
                 // as a module busy erasing does
    Count        // not a kind: the number of kinds, so that a test finds a kind without a row
};

struct FaultKindRow {
    FaultKind kind;
    const char* name;  // its KIND in module.conf
    // The values `value` may take; a kind that does not use it takes any.
    int lowestValue;
    int highestValue;
    // It holds the run back by the clock, not by a count of calls: a run that
    // meets it takes wall-clock time, which fuzzing cannot afford.
    bool waitsInRealTime;
};

// One row per kind, in the order of the enum.
// clang-format off
inline constexpr FaultKindRow FaultKindTable[] = {
    {FaultKind::WriteError, "write_error", INT_MIN, INT_MAX, false},
    {FaultKind::ReadError,  "read_error",  INT_MIN, INT_MAX, false},
    {FaultKind::NoAnswer,   "no_answer",   INT_MIN, INT_MAX, false},
    {FaultKind::WrongEcho,  "wrong_echo",  0,       0xFF,    false},
    {FaultKind::BadCount,   "bad_count",   0,       0xFF,    false},
    {FaultKind::WriteZero,  "write_zero",  -1,      INT_MAX, false},
    {FaultKind::WriteLate,  "write_late",  0,       INT_MAX, true},
};
// clang-format on

// The row of `kind`, or of the kind called `name`; null when there is none.
const FaultKindRow* FaultKindRowOf(FaultKind kind);
const FaultKindRow* FaultKindRowNamed(const std::string& name);

}  // namespace sim

#endif
