// olmlinkrun FIGURES_FILE ARGS...: one run of the tool with ARGS in this process,
// on the default TX module answering through in-process hid_* calls, with no
// process start and no module folder to load or store. Writes to FIGURES_FILE
// "<reports> <CPU seconds of the run> <CPU seconds the module takes for the same reports>";
// the difference is the tool's own time.

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RunFrame.h"
#include "SimModule.h"

namespace {

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool Answered(uint8_t command)
{
    return command == sim::CmdQuery || command == sim::CmdGetData || command == sim::CmdExtendedQuery;
}

// The module's side alone: a fresh module receives the same reports and answers.
double ModuleSeconds(const std::vector<sim::Report>& reports)
{
    sim::SimModule module = sim::SimModule::TxModule();
    unsigned char answer[64];
    const double started = CpuSeconds();
    for (const sim::Report& report : reports) {
        module.Write(report.data(), report.size());
        if (Answered(sim::ReportCommand(report)))
            module.Read(answer, sizeof answer);
    }
    return CpuSeconds() - started;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    sim::SimModule module = sim::SimModule::TxModule();
    sim::AttachedModule() = &module;
    std::vector<std::string> args = {"olmtool"};
    args.insert(args.end(), argv + 2, argv + argc);
    std::vector<char*> toolArgv;
    for (std::string& arg : args)
        toolArgv.push_back(&arg[0]);
    toolArgv.push_back(nullptr);

    const double started = CpuSeconds();
    RunTool(static_cast<int>(args.size()), toolArgv.data());
    const double runSeconds = CpuSeconds() - started;
    sim::AttachedModule() = nullptr;

    FILE* figures = std::fopen(argv[1], "w");
    if (figures == nullptr)
        return 2;
    std::fprintf(figures, "%zu %.9f %.9f\n", module.reportLog.size(), runSeconds, ModuleSeconds(module.reportLog));
    std::fclose(figures);
    return 0;
}
