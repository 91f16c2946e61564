#include "Comm.h"

std::chrono::steady_clock::duration Comm::pollBound = std::chrono::milliseconds(Comm::SyncWaitTime);

Comm::Comm() : hidHandle(nullptr), connected(false) {}
Comm::~Comm() { hidHandle = nullptr; }
void Comm::PollUSB() {}
bool Comm::isConnected() { return connected; }
int Comm::open() { return NotConnected; }
void Comm::close() {}
