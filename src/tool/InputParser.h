#ifndef OLMTOOL_TOOL_INPUTPARSER_H
#define OLMTOOL_TOOL_INPUTPARSER_H

#include <string>
#include <vector>

// The command-line arguments after the program name, matched as whole tokens.
// A token is not told apart as option or value: in "-f -p", "-p" is both the
// value of "-f" and an option.
class InputParser {
public:
    std::vector<std::string> tokens;

    // Takes argv[1] to argv[argc - 1]; argc is not changed.
    InputParser(int& argc, char** argv);
    ~InputParser();

    // No argument after the program name.
    bool noCmdOption() const;
    // Some token equals `option`, letter for letter.
    bool cmdOptionExists(const std::string& option) const;
    // The token after the first one equal to `option`, or an empty string when
    // there is no such token or it is the last; valid while the parser lives.
    const std::string& getCmdOption(const std::string& option) const;
    // The help text, on standard output.
    void PrintOptions();
};

#endif
