// The module of a process that runs with this library preloaded. It lives in the
// folder named by OLMSIM_DIR, from one run to the next, and the folder changes
// with each report it receives; without the variable the default TX module
// serves in memory only.

#include <cstdlib>
#include <string>

#include "SimModule.h"
#include "SimPreload.h"

namespace sim {

namespace {

struct KeptModule {
    SimModule module;
    std::string folder;  // empty: kept in memory only

    KeptModule()
    {
        const char* named = std::getenv("OLMSIM_DIR");
        if (named != nullptr && named[0] != '\0')
            folder = named;
        else
            module = SimModule::TxModule();
        AttachedModule() = &module;
    }
    ~KeptModule()
    {
        if (AttachedModule() == &module)
            AttachedModule() = nullptr;
    }
};

KeptModule& Kept()
{
    static KeptModule kept;
    return kept;
}

}  // namespace

void LookForKeptModule()
{
    KeptModule& kept = Kept();
    if (kept.folder.empty() || kept.module.openHandles > 0)
        return;
    SimModule seen;
    if (!SimModule::LoadConfig(kept.folder, &seen.config))
        seen.config = ModuleConfig();  // a folder without a module gets the default one at the open
    kept.module = std::move(seen);
}

bool OpenKeptModule()
{
    KeptModule& kept = Kept();
    if (kept.folder.empty() || kept.module.openHandles > 0)
        return true;
    if (!kept.module.Load(kept.folder)) {
        kept.module = SimModule::TxModule();
        if (!kept.module.Save(kept.folder))
            return false;
    }
    // A module that is not present receives nothing; its folder, perhaps a
    // configuration just refused, is left exactly as it is.
    return !kept.module.config.present || kept.module.WriteThroughTo(kept.folder);
}

const std::string& KeptFolder()
{
    return Kept().folder;
}

}  // namespace sim
