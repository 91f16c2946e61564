#ifndef OLMTOOL_TOOL_INPUTPARSER_H
#define OLMTOOL_TOOL_INPUTPARSER_H

#include <string>
#include <vector>

// The command-line arguments after the program name, matched as whole tokens.
class InputParser {
public:
    std::vector<std::string> tokens;

    InputParser(int& argc, char** argv);
    ~InputParser();

    bool noCmdOption() const;
    bool cmdOptionExists(const std::string& option) const;
    const std::string& getCmdOption(const std::string& option) const;
    void PrintOptions();
};

#endif
