/*
 * Reads the module's kind from LocalUserId's last packing, and decodes the user ID and the record.
 */
#include "ModuleKind.h"

#include "ProgramObjects.h"

bool TxModule()
{
    return LocalUserId.ChkXmtMode();
}

bool TxOnlyFeaturesApply()
{
    return !LocalUserId.ChkRcvMode();
}

void DecodeModuleData()
{
    LocalUserId.GetUserId();
    LocalEeprom.UpdateInformation(TxOnlyFeaturesApply());
}
