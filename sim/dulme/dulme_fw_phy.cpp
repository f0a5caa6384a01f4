// The WQ72EM_a firmware's PHY activities.
#include "sim/dulme/dulme_fw_phy.h"

#include "sim/blocks/model_log.h"
#include "sim/dulme/dulme_firmware.h"
#include "sim/dulme/dulme_link.h"

namespace zkt::sim {

namespace {

// Installs the reply to the PHY activity command: a 4-byte header and four big-endian words, 20
// bytes in all. The handler works on the knobs and the link state under the mutex. A set-up stores
// its word, which later link information reports back, and clears a forced-down state. Its speeds
// reach DulmeLink only after the lock is released.
u32 WordAt(const std::vector<u8> &bytes, size_t at)
{
    return at + 4 <= bytes.size()
               ? (u32)bytes[at] << 24 | (u32)bytes[at + 1] << 16 | (u32)bytes[at + 2] << 8 | bytes[at + 3]
               : 0;
}

} // namespace

void DulmeFwPhy::Answer(DulmeFirmware *firmware, DulmeLink *link)
{
    firmware->SetAnswer(kCommand, [this, link](const std::vector<u8> &command, u8 status) {
        std::vector<u8> reply = {command[0], 16, status, 0};
        u32 out[4] = {0, 0, 0, 0};
        bool settle = false, ten_g = false, one_g = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A busy answer uses up one count and does nothing else: the activity is not logged
            // and the four words stay 0.
            if (busy_) {
                busy_--;
                reply[2] = 0;
            } else if (status == 1 && command.size() >= 24) {
                const u16 activity = (u16)(command[6] | command[7] << 8);
                AppendToLog(activities_, activity);
                const u32 word = WordAt(command, 8);
                switch (activity) {
                case 2:
                    setup_word_ = word;
                    // An overheated set-up still stores its word, but the link and the forced-down
                    // state stay as they were.
                    if (hot_) {
                        out[0] = 1;
                    } else {
                        forced_down_ = false;
                        settle = true;
                        ten_g = (word & 0x20) != 0;
                        one_g = (word & 0x4) != 0;
                    }
                    break;
                case 3:
                    out[0] = (forced_down_ ? 0 : 0x1000000u) | (hot_ ? 0x2000000u : 0) |
                             ((setup_word_ & 0x20000) ? 0x200000u : 0) | ((setup_word_ & 0x10000) ? 0x100000u : 0) |
                             partner_pause_;
                    break;
                case 4:
                    forced_down_ = word == 1;
                    break;
                case 7:
                    // With the default knobs the two words are 0x01410007 and 0x00000DD1.
                    out[0] = (id_ & 0xFFFF0000u) | (speeds_ & 0xFFF);
                    out[1] = (id_ & 0xFFF0) | (revision_ & 0xF);
                    break;
                default:
                    break;
                }
            }
        }
        for (u32 value : out) {
            for (int i = 0; i < 4; i++)
                reply.push_back((u8)(value >> (24 - 8 * i)));
        }
        if (settle && link)
            link->SettleCopper(ten_g, one_g);
        return reply;
    });
}

std::vector<u16> DulmeFwPhy::activities() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return activities_;
}

} // namespace zkt::sim
