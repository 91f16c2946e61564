#include "UserIdData.h"

UserIdData::UserIdData() {}
