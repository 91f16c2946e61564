#include "ToolRun.h"
