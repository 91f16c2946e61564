// Any argument list, one argument per line of the input, through the whole
// tool on a simulated TX module. "@fw", "@rx" and "@bad" stand for a TX
// firmware file, an RX one and one with a broken checksum.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Comm.h"
#include "InProcessRun.h"
#include "SimModule.h"

namespace {

struct FuzzSetting {
    sim::SimModule module = sim::SimModule::TxModule();

    FuzzSetting()
    {
        // A short program memory keeps each run to a few dozen reports.
        module.config.regions[0].length = 0x100;
        module.ResetMemory();
        Comm::pollBound = std::chrono::milliseconds(10);
    }
};

std::string Argument(const std::string& word)
{
    for (const char* name : {"fw", "rx", "bad"})
        if (word == std::string("@") + name)
            return std::string(OLM_FUZZ_FILES) + "/" + name + ".hex";
    return word;
}

std::vector<std::string> Arguments(const uint8_t* data, size_t size)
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSetting setting;
    sim::SimModule module = setting.module;
    inprocess::RunOnModule(module, Arguments(data, size));
    return 0;
}
