/*
 * Checks the Comm commands that send a single report, using one table and three situations: a
 * connected link with a working module, a module whose writes fail, and a link that was never
 * connected. Each table row pairs a call on Comm with the report the simulated module should log
 * and the lines printed on each path. Adding a command means adding one row, and all three loop
 * tests pick it up. Reset is checked on its own because its result is never compared, and Program
 * and GetData send more than one report.
 */
#include <functional>

#include "LinkFixture.h"

namespace {

// One table row. run wraps the call so that commands taking different arguments (the lock flag, an
// info output) all share one signature returning the Comm result code.
struct Command {
    const char* name;
    std::function<int(Comm&)> run;
    sim::Report report;  // what the device receives
    Lines lines;         // printed on success
    Lines failedLines;   // printed when hid_write reports an error
    // Lines printed when the link was never connected. They are empty for the two query readers,
    // which return NotConnected silently, and SignFlash still prints its own line.
    Lines notConnectedLines;
};

// File-scope outputs for the query readers, so the capture-less lambdas can point at them; their
// contents are not checked here.
Comm::BootInfo bootInfo;
Comm::ExtendedQueryInfo extendedInfo;

// Builds a fresh vector on each call, so no test sees state left by another.
std::vector<Command> Commands()
{
    return {
        {"Erase",
         [](Comm& c) { return c.Erase(); },
         MakeReport(sim::CmdErase),
         {},
         {"Write Failed.", "Erasing Device Failed."},
         {"Device not connected."}},
        {"Lock",
         [](Comm& c) { return c.LockUnlockConfig(true); },
         MakeReport(sim::CmdLockUnlockConfig, 1),
         {"Locking Config Bits..."},
         {"Locking Config Bits...", "Write Failed.", "Unseccessfully send unlock command."},
         {"Device not connected."}},
        {"Unlock",
         [](Comm& c) { return c.LockUnlockConfig(false); },
         MakeReport(sim::CmdLockUnlockConfig, 0),
         {"Unlocking Config Bits..."},
         {"Unlocking Config Bits...", "Write Failed.", "Unseccessfully send unlock command."},
         {"Device not connected."}},
        {"SignFlash",
         [](Comm& c) { return c.SignFlash(); },
         MakeReport(sim::CmdSignFlash),
         {"Sending Application Boot command..."},
         {"Sending Application Boot command...", "Write Failed."},
         {"Sending Application Boot command..."}},
        {"Query",
         [](Comm& c) { return c.ReadBootloaderInfo(&bootInfo); },
         MakeReport(sim::CmdQuery),
         {},
         {"Write Failed."},
         {}},
        {"ExtendedQuery",
         [](Comm& c) { return c.ReadExtendedQueryInfo(&extendedInfo); },
         MakeReport(sim::CmdExtendedQuery),
         {},
         {"Write Failed."},
         {}},
    };
}

}  // namespace

// Each row connects, runs and closes again. The log and the output are cleared first because the
// fixture keeps both across rows.
TEST_F(LinkTest, SimpleCommandsSendOneZeroedReportWithTheirCode)
{
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name);
        module.reportLog.clear();
        ClearOutput();
        Connect();
        EXPECT_EQ(command.run(comm), Comm::Success);
        ASSERT_EQ(module.reportLog.size(), 1u);
        // Comparing whole reports also checks every byte beside the code, and the flag byte for
        // Lock and Unlock.
        EXPECT_EQ(module.reportLog[0], command.report);
        EXPECT_EQ(Printed(), command.lines);
        EXPECT_TRUE(comm.isConnected());
        comm.close();
    }
}

TEST_F(LinkTest, ResetSendsItsCodeAfterItsLine)
{
    Connect();
    comm.Reset();
    ASSERT_EQ(module.reportLog.size(), 1u);
    EXPECT_EQ(module.reportLog[0], MakeReport(sim::CmdReset));
    EXPECT_EQ(Printed(), Lines{"Sending Reset Command..."});
}

TEST_F(LinkTest, WriteErrorClosesTheLinkAndPrintsTheCommandsLine)
{
    // Added once before the loop, yet every row is expected to fail its write and close the link.
    AddFault(sim::FaultKind::WriteError, 0);
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name);
        ClearOutput();
        Connect();
        EXPECT_EQ(command.run(comm), Comm::Failed);
        EXPECT_EQ(Printed(), command.failedLines);
        EXPECT_FALSE(comm.isConnected());
        EXPECT_EQ(comm.hidHandle, nullptr);
    }
    // A failed write never reaches the module's log.
    EXPECT_TRUE(module.reportLog.empty());
}

TEST_F(LinkTest, ResetReportsAFailedSend)
{
    AddFault(sim::FaultKind::WriteError, 0);
    Connect();
    comm.Reset();
    // Reset prints its own line before sending, so that line comes first, ahead of the two failure
    // lines.
    EXPECT_EQ(Printed(), (Lines{"Sending Reset Command...", "Write Failed.", "Sending reset command failed."}));
    EXPECT_FALSE(comm.isConnected());
}

TEST_F(LinkTest, CommandsOnALinkNotConnectedSendNothing)
{
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.name);
        ClearOutput();
        // comm was never polled or opened here, so each command stops before sending anything.
        EXPECT_EQ(command.run(comm), Comm::NotConnected);
        EXPECT_EQ(Printed(), command.notConnectedLines);
    }
    ClearOutput();
    comm.Reset();
    EXPECT_EQ(Printed(), Lines{});

    unsigned char buffer[4] = {1, 2, 3, 4};
    // Valid transfer calls on a link that is not connected are silent too.
    EXPECT_EQ(comm.Program(0x1000, 58, 1, 2, 1, 0x1004, buffer, true), Comm::NotConnected);
    EXPECT_EQ(comm.GetData(0x1000, 58, 1, 2, 0x1004, buffer), Comm::NotConnected);
    EXPECT_EQ(Printed(), Lines{});
    EXPECT_TRUE(module.reportLog.empty());
}

// A failure closes the link for good: the next command does not reopen it and returns
// NotConnected.
TEST_F(LinkTest, AfterAFailedEraseTheQueryIsNotSent)
{
    AddFault(sim::FaultKind::WriteError, 0);
    Connect();
    EXPECT_EQ(comm.Erase(), Comm::Failed);
    ClearOutput();
    Comm::BootInfo info{};
    EXPECT_EQ(comm.ReadBootloaderInfo(&info), Comm::NotConnected);
    EXPECT_EQ(Printed(), Lines{});
    EXPECT_TRUE(module.reportLog.empty());
}
