// Firmware files the importer must not take as they seem: records run together
// by lone carriage returns, and names of what never ends or never arrives.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "ModuleRuns.h"

using namespace moduleruns;
using testsupport::TakeModule;

namespace {

const std::string RegionCount = "Total Programmable Regions Reported by Device:  3";

TEST(HexFileInput, LoneCarriageReturnFileIsAnErrorAndLeavesTheModuleWhole)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    std::string text = TxFirmware().Text();
    std::replace(text.begin(), text.end(), '\n', '\r');
    std::string folder = ModuleFolder("lonecr", module);
    std::string path = testsupport::WriteFile(folder, "x.hex", text);

    EXPECT_EQ(
        RunLines({"-f", path, "-p"}, folder),
        (Transcript{RegionCount, "Error in hex file.",
                    "Please make sure the firware image supplied was designed for the device to be programmed."}));
    // "-p" programmed the read-back that took the place of the file's bytes.
    const sim::SimModule after = TakeModule(folder);
    EXPECT_EQ(CountReports(after, CmdErase), 1u);
    EXPECT_EQ(after.memory, module.memory);
}

void MakeFifo(const std::string& path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

void LinkToDevZero(const std::string& path)
{
    std::filesystem::create_symlink("/dev/zero", path);
}

// A name given to what is no regular file.
struct NoRegularFile {
    const char* name;
    void (*make)(const std::string& path);
};

TEST(HexFileInput, NameOfWhatIsNoRegularFileDoesNotOpen)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    const NoRegularFile cases[] = {
        {"fifo", MakeFifo},
        {"link to /dev/zero", LinkToDevZero},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
    };
    for (const NoRegularFile& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = ModuleFolder("noregular", module);
        std::string path = folder + "/fw.hex";
        c.make(path);
        EXPECT_EQ(RunLines({"-f", path, "-p"}, folder),
                  (Transcript{RegionCount, "Error:  Could not open file:  " + path}));
        // "-p" programmed the module's own read-back.
        const sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(CountReports(after, CmdErase), 1u);
        EXPECT_EQ(after.memory, module.memory);
    }
}

// Opening a FIFO, even without waiting, releases a writer waiting on it; the name
// is refused before any open, which the FIFO's watch would report.
TEST(HexFileInput, FifoIsNeverOpened)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    std::string folder = ModuleFolder("fifo", module);
    std::string path = folder + "/fw.hex";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    auto opensSeen = [watch] {
        alignas(inotify_event) char events[4096];
        const ssize_t got = read(watch, events, sizeof events);
        return got > 0 ? got / static_cast<ssize_t>(sizeof(inotify_event)) : 0;
    };

    EXPECT_EQ(RunLines({"-f", path, "-p"}, folder), (Transcript{RegionCount, "Error:  Could not open file:  " + path}));
    EXPECT_EQ(opensSeen(), 0);
    // The watch does see an open.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    close(reader);
    EXPECT_GT(opensSeen(), 0);
    close(watch);
}

// A name that stat calls a regular file, as if it changed hands just after that
// check: the opened file is checked again, and the open does not wait for a
// FIFO's writer, so the run neither reads /dev/zero for ever nor hangs in the open.
TEST(HexFileInput, NameThatChangesHandsAfterTheCheckDoesNotOpen)
{
    const sim::SimModule module = sim::SimModule::TxModule();
    const NoRegularFile cases[] = {
        {"link to /dev/zero", LinkToDevZero},
        {"fifo without writer", MakeFifo},
    };
    for (const NoRegularFile& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = ModuleFolder("changeshands", module);
        std::string path = folder + "/fw.hex";
        c.make(path);
        const std::string log = folder + "/file-faults.log";
        const testsupport::RunResult run =
            testsupport::RunOlmtool({"-f", path, "-p"}, folder, 10,
                                    testsupport::FileFaultAt(testsupport::FileFault::StatAsRegular, path, 0, log));
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(testsupport::Lines(run.out), (Transcript{RegionCount, "Error:  Could not open file:  " + path}));
        std::ifstream faults(log);
        EXPECT_TRUE(faults.peek() != std::ifstream::traits_type::eof()) << "stat was never made to lie";
        const sim::SimModule after = TakeModule(folder);
        EXPECT_EQ(CountReports(after, CmdErase), 1u);
        EXPECT_EQ(after.memory, module.memory);
    }
}

}  // namespace
