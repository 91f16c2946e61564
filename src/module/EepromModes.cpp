#include "EepromData.h"

#include <utility>

namespace {

struct ModeRow {
    const char* name;
    uint8_t code;
    bool rxSupport;  // a module that is not TX may run the mode
};

// The one list of modes; the three tables are built from it, in this order.
const ModeRow ModeRows[] = {
    {"Normal", 0x80, true},
    {"Normal_High_Speed_Diag", 0x82, true},
    {"No_Low_Speed_Mode", 0x00, true},
    {"Uart_Bert_Only", 0x10, true},
    {"Uart_Force_Zero", 0x12, true},
    {"Uart_Force_One", 0x13, true},
    {"Normal_Dummy_Edid", 0x81, false},
    {"Only_780nm", 0x01, false},
    {"Only_800nm", 0x02, false},
    {"Only_825nm", 0x03, false},
    {"Only_850nm", 0x04, false},
    {"Only_Low_Speed", 0x05, false},
    {"Bias_All", 0x08, false},
    {"Bias_780nm", 0x09, false},
    {"Bias_800nm", 0x0A, false},
    {"Bias_825nm", 0x0B, false},
    {"Bias_850nm", 0x0C, false},
    {"Uart_Bert_Video_On", 0x11, false},
};

template <typename Key, typename Value, typename Entry>
std::map<Key, Value> BuildModeTable(Entry entry)
{
    std::map<Key, Value> table;
    for (const ModeRow& row : ModeRows)
        table.insert(entry(row));
    return table;
}

}  // namespace

// Defined in this order so that they are built in this order (and destroyed in the reverse).
std::map<std::string, uint8_t> EepromData::Mode_Name2Code = BuildModeTable<std::string, uint8_t>(
    [](const ModeRow& row) { return std::make_pair(std::string(row.name), row.code); });
std::map<uint8_t, std::string> EepromData::Mode_Code2Name = BuildModeTable<uint8_t, std::string>(
    [](const ModeRow& row) { return std::make_pair(row.code, std::string(row.name)); });
std::map<std::string, bool> EepromData::Mode_Name2RxSupport = BuildModeTable<std::string, bool>(
    [](const ModeRow& row) { return std::make_pair(std::string(row.name), row.rxSupport); });

bool EepromData::CheckModeName(std::string name, bool txModule)
{
    if (name.empty() || !eeValid)
        return false;
    if (Mode_Name2Code.find(name) == Mode_Name2Code.end())
        return false;
    auto support = Mode_Name2RxSupport.find(name);
    if (support == Mode_Name2RxSupport.end())
        return false;
    return txModule || support->second;
}
