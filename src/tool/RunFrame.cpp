/*
 * Parses the arguments and, unless help is asked, creates the link and the shared program objects,
 * then opens the module and queries it, so the option actions find its map and read-back already
 * in place.
 */
#include "RunFrame.h"

#include <iostream>

#include "DeviceOps.h"
#include "InputParser.h"
#include "ProgramObjects.h"

int RunTool(int argc, char** argv)
{
    InputParser input(argc, argv);
    if (input.noCmdOption() || input.cmdOptionExists("-h")) {
        input.PrintOptions();
        return 0;
    }
    // Without "-f", program memory is left out of both the read-back and the programming.
    if (!input.cmdOptionExists("-f"))
        NoFlash = true;

    comm = new Comm();
    CreateProgramObjects();

    comm->PollUSB();
    if (!comm->isConnected()) {
        std::cout << "Device Not Detected.  Verify device is attached and in firmware update mode." << std::endl;
        return 0;
    }
    if (input.cmdOptionExists("-v"))
        std::cout << "Attempting to open device...." << std::endl;
    comm->open();
    if (input.cmdOptionExists("-v")) {
        std::cout << "Device Attached." << std::endl;
        std::cout << "Connecting..." << std::endl;
    }

    GetQuery(NoFlash);
    RunOptionActions(input);

    comm->close();
    return 0;
}
