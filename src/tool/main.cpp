#include "RunFrame.h"
#include "StandardDescriptors.h"

int main(int argc, char* argv[])
{
    // Without its standard descriptors the run has nowhere safe to print, and
    // the module's node would take one of them: it stops before it looks for the module.
    if (!OpenClosedStandardDescriptors()) {
        return 0;
    }
    return RunTool(argc, argv);
}
