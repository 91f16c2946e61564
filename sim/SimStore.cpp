#include "SimModule.h"
