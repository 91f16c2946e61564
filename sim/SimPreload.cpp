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

void AttachKeptModule()
{
    static bool attached = false;
    if (attached)
        return;
    attached = true;
    KeptModule& kept = Kept();
    const char* folder = std::getenv("OLMSIM_DIR");
    if (folder != nullptr && folder[0] != '\0') {
        kept.folder = folder;
        if (!kept.module.Load(kept.folder)) {
            kept.module = SimModule::TxModule();
            kept.module.Save(kept.folder);
        }
        // A module that is not present receives nothing; its folder, perhaps a
        // configuration just refused, is left exactly as it is.
        if (kept.module.config.present)
            kept.module.WriteThroughTo(kept.folder);
    } else {
        kept.module = SimModule::TxModule();
    }
    AttachedModule() = &kept.module;
}

const std::string& KeptFolder()
{
    return Kept().folder;
}

}  // namespace sim
