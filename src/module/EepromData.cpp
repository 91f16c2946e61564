#include "EepromData.h"

EepromData::EepromData() {}
EepromData::~EepromData() {}
