#include "ImportExportHex.h"
