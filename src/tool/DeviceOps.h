#ifndef OLMTOOL_TOOL_DEVICEOPS_H
#define OLMTOOL_TOOL_DEVICEOPS_H

#include <string>

#include "InputParser.h"

// The device operations over the program-wide objects; each prints its own messages.
void GetQuery(bool noFlash);
void ReadDevice(bool noFlash);
void WriteDevice(bool noFlash);
void EraseDevice();
void VerifyDevice(bool noFlash);
void LoadFile(std::string fileName);
void RunOptionActions(const InputParser& input);

#endif
