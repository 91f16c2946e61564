// The module of a process that runs with this library preloaded. It lives in the
// folder named by OLMSIM_DIR, from one run to the next; without the variable the
// default TX module serves in memory only.

#include <cstdlib>
#include <string>

#include "SimModule.h"
#include "SimPreload.h"

namespace sim {

namespace {

struct KeptModule {
    SimModule module;
    std::string folder;  // empty: kept in memory only
    size_t storedReports = 0;

    // Every change of the module comes with a received report.
    void StoreIfChanged()
    {
        if (folder.empty() || module.reportLog.size() == storedReports)
            return;
        module.Save(folder);
        storedReports = module.reportLog.size();
    }

    ~KeptModule()
    {
        StoreIfChanged();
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
    } else {
        kept.module = SimModule::TxModule();
    }
    kept.storedReports = kept.module.reportLog.size();
    AttachedModule() = &kept.module;
}

void StoreKeptModule()
{
    Kept().StoreIfChanged();
}

}  // namespace sim
