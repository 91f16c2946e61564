/*
 * Keeps the command-line arguments as a list of strings and answers lookups by a linear search for
 * an exact token match. The option actions ask it whether an option is present and which token
 * follows it. It also prints the help text.
 */
#include "InputParser.h"

#include <algorithm>
#include <iostream>

InputParser::InputParser(int& argc, char** argv)
{
    // Starts at 1 so the program name is never a token; when argc is 1 the list stays empty, which
    // noCmdOption reports.
    for (int i = 1; i < argc; ++i)
        tokens.push_back(std::string(argv[i]));
}

InputParser::~InputParser() = default;

bool InputParser::noCmdOption() const
{
    return tokens.empty();
}

bool InputParser::cmdOptionExists(const std::string& option) const
{
    return std::find(tokens.begin(), tokens.end(), option) != tokens.end();
}

const std::string& InputParser::getCmdOption(const std::string& option) const
{
    // Static so that the returned reference stays valid after the call when no value is found.
    static const std::string empty_string;
    auto it = std::find(tokens.begin(), tokens.end(), option);
    // The increment runs only once the option is found; the second test stops the last token from
    // reaching past the end, so tokens {"-f"} give the empty string.
    if (it != tokens.end() && ++it != tokens.end())
        return *it;
    return empty_string;
}

void InputParser::PrintOptions()
{
    // Printed in this order, one per line; the tab characters in two entries are written to the
    // output as they are.
    static const char* const lines[] = {
        " '-h'                        Display this list.",
        " '-i'                        Disaplay Module Information.",
        " '-d'                        Display Module EEPROM.",
        " '-WE' <CCAAD0D1D2....>\t\tWrite Bytes to EEPROM at Address.",
        " '-f' <FileName>             Use 'FileName' to program module.",
        " '-SDisTempComp'             Disable Module Temperature Compensation.",
        " '-CDisTempComp'             Enable Module Temperature Compensation.",
        " '-SDisDblRiRd'              Disable Double RI Read.",
        " '-CDisDblRiRd'              Enable Double RI Read.",
        " '-SAlw2ByteRiRd'            Enable 2 Byte RI Read.",
        " '-CAlw2ByteRiRd'            Disable 2 Byte RI Read.",
        " '-SDisRiRdClkStretch'       Disable RI Read Clock Stretching.",
        " '-CDisRiRdClkStretch'       Enable RI Read Clock Stretching.",
        " '-SDisCec'                  Disable CEC.",
        " '-CDisCec'                  Enable CEC.",
        " '-SDisScdc'                 Disable SCDC.",
        " '-CDisScdc'                 Enable SCDC.",
        " '-p'                        Program the Module.",
        "",
        "Notes:     If no '-f' option, then CLI will only read/write EEPROM.",
        "\t\t\tCC is EEPROM Write Byte Count (Number of bytes to be written).",
        "           AA is EEPROM Write Address.",
        "           D0D1D2.... are EEPROM Write Data.",
    };
    for (const char* line : lines)
        std::cout << line << std::endl;
}
