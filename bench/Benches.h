#ifndef OLMTOOL_BENCH_BENCHES_H
#define OLMTOOL_BENCH_BENCHES_H

#include <string>

namespace bench {

// What one benchmark found: goals met and missed, and whether it could measure at all.
struct Outcome {
    int met = 0;
    int missed = 0;
    bool measured = true;

    void Count(bool goalMet) { goalMet ? ++met : ++missed; }
};

// Intel HEX import against objcopy reading the same files; works in `folder`.
Outcome RunHexImportBench(const std::string& folder);

// A firmware load, erase, program and verify of the real tool on the simulated
// module: reports against the least the protocol allows, CPU time, peak memory.
Outcome RunLinkBench(const std::string& folder);

}  // namespace bench

#endif
