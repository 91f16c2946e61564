#include "EepromData.h"
