/*
 * Tests that the parser keeps each argument after the program name as one token, matches options
 * only as whole case-sensitive tokens, takes the token after the first match as the value, and
 * returns one shared empty string for any missing value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputParser.h"

namespace {

InputParser Parse(std::vector<std::string> args)
{
    // The program name goes in front as a real command line has it; with no other argument the
    // parser reports no option at all.
    args.insert(args.begin(), "olmtool");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    int argc = static_cast<int>(argv.size());
    return InputParser(argc, argv.data());
}

TEST(InputParser, KeepsEveryArgumentAfterTheProgramNameAsOneToken)
{
    EXPECT_TRUE(Parse({}).noCmdOption());
    // An empty argument is still a token, so the parser does not count as empty.
    InputParser one = Parse({""});
    EXPECT_FALSE(one.noCmdOption());
    EXPECT_EQ(one.tokens, std::vector<std::string>{""});
    EXPECT_EQ(Parse({"-f", " a b ", "-F"}).tokens, (std::vector<std::string>{"-f", " a b ", "-F"}));
}

TEST(InputParser, OptionsMatchOnlyWholeCaseSensitiveTokens)
{
    struct Case {
        std::vector<std::string> args;
        std::string option;
        bool exists;
    };
    const Case cases[] = {
        {{"x", "-h", "y"}, "-h", true}, {{"-H"}, "-h", false},        {{"--h"}, "-h", false},
        {{"-fw.hex"}, "-f", false},     {{"-f=fw.hex"}, "-f", false}, {{"-p", "-p"}, "-p", true},
        {{"-WE", "-p"}, "-p", true},    {{"-h "}, "-h", false},       {{}, "-v", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.args).cmdOptionExists(c.option), c.exists) << c.option << " among " << c.args.size();
}

TEST(InputParser, ValueIsTheTokenAfterTheFirstMatch)
{
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"-f", "fw.hex"}, "fw.hex"},
        {{"-i", "-f"}, ""},
        {{"-i"}, ""},
        {{"-f", ""}, ""},
        {{"-f", "-p"}, "-p"},
        {{"-f", "a.hex", "-f", "b.hex"}, "a.hex"},
        {{"x", "-f", "-f", "b.hex"}, "-f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.args).getCmdOption("-f"), c.expected);
}

TEST(InputParser, EveryMissingValueIsTheSameEmptyString)
{
    InputParser a = Parse({"-f"});
    InputParser b = Parse({"-x"});
    const std::string& first = a.getCmdOption("-f");
    const std::string& second = b.getCmdOption("-WE");
    // Equal addresses show that both lookups returned a reference to the same string.
    EXPECT_EQ(&first, &second);
    EXPECT_TRUE(first.empty());
}

}  // namespace
