#include "RunFrame.h"
#include "StandardDescriptors.h"

int main(int argc, char* argv[])
{
    OpenClosedStandardDescriptors();
    return RunTool(argc, argv);
}
