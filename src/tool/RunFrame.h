#ifndef OLMTOOL_TOOL_RUNFRAME_H
#define OLMTOOL_TOOL_RUNFRAME_H

// The whole run of the tool over its arguments (argv[0] the program name):
// help, or find and open the module, query and read it, act on the options and
// close the link. Everything goes to standard output; the result is always 0.
int RunTool(int argc, char** argv);

#endif
