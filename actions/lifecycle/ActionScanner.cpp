#include "actions/lifecycle/ActionScanner.h"

// SKELETON: replaced by the scan work.
void ActionScanner::Scan(uint64_t, const TimeInterval&) { (void)m_manager; }
