/*
 * Puts a request file in place and then polls with growing pauses: once the request file is gone
 * it counts as taken, and only then is the response file read.
 */
#include "reporting/compliance/ClientComplianceIO.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "reporting/compliance/ClientComplianceFiles.h"

int ClientComplianceIO(const ClientComplianceRequest& request, ClientComplianceResponse& response,
                       const std::function<void(uint32_t milliseconds)>& wait) {
    // Done first, so every failure code leaves an empty response of the request's type and not the
    // caller's earlier content.
    response = ClientComplianceResponse(request.type);
    try {
        ClientComplianceRequestIOWrite(request);
    } catch (...) {
        // The requester is told by the returned code.
        return cComplianceIOWriteFailed;
    }
    uint32_t total = 0;
    uint32_t step = 1000;
    bool readTried = false;
    while (true) {
        // The last pause is cut to what is left: after 1000, 2000 and 4000 the step of 8000
        // becomes 3000, so the looks fall at 1, 3, 7 and 10 seconds.
        const uint32_t pause = std::min(step, cComplianceIOTotalWait - total);
        if (wait) {
            wait(pause);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
        total += pause;
        step *= 2;
        const bool finished = total >= cComplianceIOTotalWait;
        if (ClientComplianceRequestExists()) {
            // If an earlier look found the request gone, it was taken, even though a request file
            // is there again now.
            if (finished) return readTried ? cComplianceIONoResponse : cComplianceIONotTaken;
            continue;
        }
        try {
            response = ClientComplianceResponseIORead();
            return cComplianceIOSuccess;
        } catch (...) {
            // Not readable yet (being written): the next look reads it again.
            readTried = true;
        }
        if (finished) return cComplianceIONoResponse;
    }
}
