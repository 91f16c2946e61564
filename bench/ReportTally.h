#ifndef OLMTOOL_BENCH_REPORTTALLY_H
#define OLMTOOL_BENCH_REPORTTALLY_H

// The reports of a run counted by kind, and the least a firmware load with
// "-f -p" can send, worked out from the module's memory and not from the tool.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SimModule.h"

namespace bench {

struct Tally {
    size_t query = 0;  // the query and the extended query
    size_t erase = 0;
    size_t program = 0;
    size_t programComplete = 0;
    size_t readRequest = 0;
    size_t other = 0;

    size_t Total() const { return query + erase + program + programComplete + readRequest + other; }
};

Tally Count(const std::vector<sim::Report>& log);

// For a module of family 1 (one byte per address, two-byte program words), as
// it ends up programmed: erased packets of the ranges that the erase blanks
// need not be sent, so that memory tells which packets must be.
Tally Least(const sim::SimModule& programmed);

// "queries 3, erase 1, ..."
std::string Breakdown(const Tally& tally);

}  // namespace bench

#endif
