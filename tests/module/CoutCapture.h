#ifndef OLMTOOL_TESTS_MODULE_COUTCAPTURE_H
#define OLMTOOL_TESTS_MODULE_COUTCAPTURE_H

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Sends std::cout into a buffer for the lifetime of the object. The printouts leave their
// formatting on the stream by design, so the formatting is reset on entry and on exit.
class CoutCapture {
public:
    CoutCapture() : saved(std::cout.rdbuf(captured.rdbuf())) { ResetFormat(); }
    ~CoutCapture() {
        std::cout.rdbuf(saved);
        ResetFormat();
    }

    std::string Text() const { return captured.str(); }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(captured.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static void ResetFormat() {
        std::cout.flags(std::ios_base::dec | std::ios_base::skipws);
        std::cout.fill(' ');
        std::cout.width(0);
    }

private:
    std::ostringstream captured;
    std::streambuf* saved;
};

#endif
