// Any argument list, one argument per line of the input, through the whole
// tool on the sweep's TX module. "@fw", "@rx" and "@bad" stand for a TX
// firmware file, an RX one and one with a broken checksum. The run must keep
// the sweep's promises; without a fault, the module must end as the options
// say, whatever the run printed.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "ArgumentRoad.h"
#include "Comm.h"
#include "InProcessRun.h"
#include "Promises.h"
#include "ToolRun.h"

namespace {

struct FuzzSetting {
    argumentroad::Files files;

    FuzzSetting() : files(argumentroad::MakeFiles(testsupport::MakeTempFolder("fuzz-files")))
    {
        Comm::pollBound = std::chrono::milliseconds(10);
    }

    // A process's argument ends at its first NUL, whatever the input held after it.
    std::string Argument(std::string word) const
    {
        word.erase(std::min(word.find('\0'), word.size()));
        if (word == "@fw")
            return argumentroad::FileOf(files.firmware);
        if (word == "@rx")
            return argumentroad::FileOf(files.refused);
        if (word == "@bad")
            return argumentroad::FileOf(files.broken);
        return word;
    }

    std::vector<std::string> Arguments(const uint8_t* data, size_t size) const
    {
        std::vector<std::string> args;
        if (size == 0)
            return args;
        std::string word;
        for (size_t k = 0; k < size; ++k) {
            if (data[k] == '\n') {
                args.push_back(Argument(word));
                word.clear();
            } else {
                word += static_cast<char>(data[k]);
            }
        }
        args.push_back(Argument(word));
        return args;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzSetting setting;
    const sweep::Road road = argumentroad::RoadOf(setting.Arguments(data, size), setting.files);
    sim::SimModule module = road.module;
    const inprocess::Outcome outcome = inprocess::RunOnModule(module, road.args);

    // libFuzzer's own time limit catches a run that does not end. Without a
    // fault no failure line excuses a module that differs from its image.
    const sweep::RunReport run{outcome.out, outcome.err, outcome.status, true};
    const std::string broken = sweep::BrokenPromise(road, run, module, sweep::FailureLines(outcome.out));
    if (!broken.empty()) {
        std::cerr << "olmtool " << road.name << ": " << broken << "\n--- its output:\n" << outcome.out;
        std::abort();
    }
    return 0;
}
