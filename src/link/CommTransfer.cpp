#include "Comm.h"
