#ifndef OLMTOOL_TESTS_SUPPORT_OUTPUTCAPTURE_H
#define OLMTOOL_TESTS_SUPPORT_OUTPUTCAPTURE_H

// Takes what the code under test writes to std::cout (and to std::cerr and
// std::clog, which it must leave alone) for the lifetime of the object.
// The tool leaves its number formatting on std::cout by design, and a new
// process starts without it: the formatting is reset on entry and on exit.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

class OutputCapture {
public:
    OutputCapture() { Redirect(out.rdbuf(), err.rdbuf()); }
    // Sends all three streams to `sink` (a null device, for a measurement
    // that must not see a buffer grow); Text() then stays empty.
    explicit OutputCapture(std::streambuf* sink) { Redirect(sink, sink); }
    ~OutputCapture()
    {
        std::cout.rdbuf(savedOut);
        std::cerr.rdbuf(savedErr);
        std::clog.rdbuf(savedLog);
        ResetFormat();
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // What reached std::cout so far.
    std::string Text() const { return out.str(); }
    // What reached std::cerr or std::clog so far.
    std::string Errors() const { return err.str(); }

    // Text() as lines, without their line ends.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    void Clear()
    {
        out.str("");
        err.str("");
    }

    static void ResetFormat()
    {
        std::cout.flags(std::ios_base::dec | std::ios_base::skipws);
        std::cout.fill(' ');
        std::cout.width(0);
    }

private:
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* savedOut = nullptr;
    std::streambuf* savedErr = nullptr;
    std::streambuf* savedLog = nullptr;

    void Redirect(std::streambuf* outSink, std::streambuf* errSink)
    {
        savedOut = std::cout.rdbuf(outSink);
        savedErr = std::cerr.rdbuf(errSink);
        savedLog = std::clog.rdbuf(errSink);
        ResetFormat();
    }
};

}  // namespace testsupport

#endif
