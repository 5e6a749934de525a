// ClientComplianceIO: the requester's half of the compliance exchange, for
// local programs (and the tests): writes the request, then waits 1000,
// 2000, 4000 ms and so on, never beyond 10000 ms in all, until the agent has
// taken the request and a whole response can be read. Results: 0 (response
// filled), -3 (the request was never taken), -7 (taken, but no readable
// response appeared), -17 (the request could not be written). The waits go
// through wait (null: the real clock), so a test can count them. Never
// throws; any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "reporting/compliance/ClientComplianceRequest.h"
#include "reporting/compliance/ClientComplianceResponse.h"

inline constexpr int cComplianceIOSuccess = 0;
inline constexpr int cComplianceIONotTaken = -3;
inline constexpr int cComplianceIONoResponse = -7;
inline constexpr int cComplianceIOWriteFailed = -17;
inline constexpr uint32_t cComplianceIOTotalWait = 10000;

int ClientComplianceIO(const ClientComplianceRequest& request, ClientComplianceResponse& response,
                       const std::function<void(uint32_t milliseconds)>& wait = nullptr);
