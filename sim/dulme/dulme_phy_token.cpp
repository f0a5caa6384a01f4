// The WQ72EM_a firmware's PHY-token answers.
#include "sim/dulme/dulme_phy_token.h"

#include "sim/dulme/dulme_firmware.h"

namespace zkt::sim {

// Registers a handler that answers token commands under the mutex and updates the counters; it
// captures this object, so the object must outlive the handler.
void DulmePhyToken::Answer(DulmeFirmware *firmware)
{
    firmware->SetAnswer(kCommand, [this](const std::vector<u8> &command, u8 status) {
        std::vector<u8> reply = {command[0], 0, status, 0};
        if (status != 1 || command.size() < 6)
            return reply;
        std::lock_guard<std::mutex> lock(mutex_);
        if (command[5] == 1) {
            releases_++;
            held_ = false;
            reply[2] = kGranted;
            return reply;
        }
        requests_++;
        // Retries are used up even while the firmware holds the token, so both conditions run down
        // together.
        if (retries_ || firmware_holds_) {
            if (retries_)
                retries_--;
            reply[2] = kRetry;
            return reply;
        }
        held_ = true;
        reply[2] = kGranted;
        return reply;
    });
}

} // namespace zkt::sim
