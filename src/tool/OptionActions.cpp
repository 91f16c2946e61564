/*
 * Carries out the command-line options once the module has been queried and read. A table maps
 * each feature switch to a member pointer of EepromData and the value it sets. Small helpers print
 * the information block, write the "-WE" bytes and program the module. RunOptionActions calls
 * these helpers on the program-wide LocalEeprom and LocalUserId, and options that end the run
 * return early.
 */
#include <iostream>
#include <string>

#include "DeviceOps.h"
#include "ModuleKind.h"
#include "ProgramObjects.h"

namespace {

// Each switch sets or clears one feature flag of the record; a clearing switch
// comes after its setting one, so giving both leaves the flag clear.
struct FeatureSwitch {
    const char* option;
    // A pointer to a bool member, so one loop can set any flag of LocalEeprom.
    bool EepromData::*flag;
    bool value;
};

const FeatureSwitch FeatureSwitches[] = {
    {"-SDisTempComp", &EepromData::laserTempCompOff, true},
    {"-CDisTempComp", &EepromData::laserTempCompOff, false},
    {"-SDisDblRiRd", &EepromData::riReadRetryOff, true},
    {"-CDisDblRiRd", &EepromData::riReadRetryOff, false},
    {"-SAlw2ByteRiRd", &EepromData::twoByteRiReadOn, true},
    {"-CAlw2ByteRiRd", &EepromData::twoByteRiReadOn, false},
    {"-SDisRiRdClkStretch", &EepromData::riReadClockStretchOff, true},
    {"-CDisRiRdClkStretch", &EepromData::riReadClockStretchOff, false},
    {"-SDisCec", &EepromData::cecOff, true},
    {"-CDisCec", &EepromData::cecOff, false},
    {"-SDisScdc", &EepromData::scdcOff, true},
    {"-CDisScdc", &EepromData::scdcOff, false},
};

const std::string HexExtension = ".hex";

void PrintInformationBlock()
{
    if (LocalEeprom.GetTessarineMode())
        std::cout << "Tessarine    Lock Status:  ";
    else
        std::cout << "Vorlin       Lock Status:  ";
    // TxModule is asked again at each call, so after a load it follows the file's user ID.
    std::cout << (LocalEeprom.CheckTextLockStatus(TxModule()) ? "OPEN" : "LOCKED") << std::endl;
    LocalEeprom.DumpInformation(TxModule());
    LocalUserId.DumpUserId();
}

bool IsUsableFileName(const std::string& name)
{
    // A name that starts with "-" is another option taken as the value; for example, "-f -p" gives
    // "-p" and is refused.
    return !name.empty() && name[0] != '-';
}

bool EndsWithHexExtension(const std::string& name)
{
    // The comparison is case-sensitive, so "fw.HEX" does not match and becomes "fw.HEX.hex".
    return name.size() >= HexExtension.size() &&
           name.compare(name.size() - HexExtension.size(), HexExtension.size(), HexExtension) == 0;
}

void WriteEepromBytes(const InputParser& input)
{
    const std::string& text = input.getCmdOption("-WE");
    // The empty string means either no "-WE" or no token after it; either way the record is left
    // untouched.
    if (text.empty())
        return;
    if (!LocalEeprom.WriteEeprom(text))
        std::cout << "Write EEPROM Failed." << std::endl;
    else if (input.cmdOptionExists("-v"))
        std::cout << "Write EEPROM Success." << std::endl;
}

void ApplyFeatureSwitches(const InputParser& input)
{
    // Without a valid record the switches are ignored and the feature bytes are not encoded.
    if (!LocalEeprom.eeValid)
        return;
    for (const FeatureSwitch& featureSwitch : FeatureSwitches)
        if (input.cmdOptionExists(featureSwitch.option))
            LocalEeprom.*featureSwitch.flag = featureSwitch.value;
    // The kind is asked after any load, so the TX-only switches follow the loaded user ID.
    LocalEeprom.SetFeatureMask(TxOnlyFeaturesApply());
}

// No failure, and no refusal to program, is ever reported as success.
void ProgramModule(const InputParser& input)
{
    WriteDevice(NoFlash);
    // failureDetected covers the whole run since CreateProgramObjects, not only this call.
    if (failureDetected)
        std::cout << "Module Programming failed." << std::endl;
    else if (input.cmdOptionExists("-v"))
        std::cout << "Module Erase, Program, Verify Completed Successfully." << std::endl;
}

}  // namespace

void RunOptionActions(const InputParser& input)
{
    // The dump comes before DecodeModuleData, so it shows the image exactly as read.
    if (input.cmdOptionExists("-d")) {
        LocalEeprom.DumpEeprom();
        return;
    }
    DecodeModuleData();
    if (input.cmdOptionExists("-i")) {
        PrintInformationBlock();
        return;
    }

    // Presence and value are asked separately, because a "-f" given as the last token exists but
    // has no value.
    const bool loadFile = input.cmdOptionExists("-f");
    std::string fileName = input.getCmdOption("-f");
    if (loadFile && !IsUsableFileName(fileName)) {
        std::cout << " -f option specified with no filename." << std::endl;
        return;
    }
    if (loadFile) {
        if (!EndsWithHexExtension(fileName)) {
            fileName += HexExtension;
            std::cout << "New File Name is:  " << fileName << std::endl;
        }
        LoadFile(fileName);
    }

    WriteEepromBytes(input);
    ApplyFeatureSwitches(input);
    if (input.cmdOptionExists("-p"))
        ProgramModule(input);

    // Decoded again because the load, "-WE" and the switches may have changed the user ID and the
    // record.
    if (input.cmdOptionExists("-v")) {
        DecodeModuleData();
        PrintInformationBlock();
        LocalEeprom.DumpEeprom();
    }
}
