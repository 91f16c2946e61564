// Prints the performance figures of olmtool, each with its goal: HEX import
// throughput and memory, link efficiency, CPU time per report and peak memory
// of a firmware load on the simulated module.

#include <iostream>

#include "BenchSupport.h"
#include "Benches.h"

int main()
{
    const std::string folder = bench::MakeWorkFolder();
    if (folder.empty()) {
        std::cout << "No work folder could be made." << std::endl;
        return 1;
    }
    bench::Outcome total;
    for (const bench::Outcome& part : {bench::RunHexImportBench(folder), bench::RunLinkBench(folder)}) {
        total.met += part.met;
        total.missed += part.missed;
        total.measured = total.measured && part.measured;
    }
    bench::RemoveFolder(folder);
    std::cout << "Goals met: " << total.met << " of " << total.met + total.missed
              << (total.measured ? "" : " (some figures could not be measured)") << std::endl;
    return total.measured ? 0 : 1;
}
