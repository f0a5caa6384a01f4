// The MAC resets of every physical-function family against a device control
// register whose reads fail while the reset is being polled.
#include "dulme_test_support.h"

namespace zkt::test {
namespace dulme_reset_poll {

using Access = zkt::sim::Faults::Access;

class DulmeResetPollTest : public DulmeHostTest {};

// One device of every physical-function family.
constexpr struct {
    const char *family;
    u8 device;
} kFamilies[] = {
    {"ZV59", 0}, {"WQ70", 1}, {"ZV58", 2}, {"WQ72EM_x", kWq72EmXDevice}, {"WQ72EM_a", kWq72EmADevice},
};

// The poll is the only evidence that the reset finished: a read the OS layer
// could not make shows nothing, so a reset that never completes is reported
// as a reset time-out rather than taken as done from an unread register.
TEST_F(DulmeResetPollTest, UnreadControlIsNoCompletedReset)
{
    for (const auto &c : kFamilies) {
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS) << c.family;
        zkt::sim::DulmeModel &model = Model(c.device);
        model.SetResetStuck(true);
        // The read that sets the reset bit comes through; the polls do not.
        model.injected_faults().FailRegisters(0, 0x0, 0x3, Access::Read, zkt::sim::Faults::kEvery, 1);
        EXPECT_EQ(hw().mac.ops.reset_hw(&hw()), DULME_ERR_RESET_TIMEOUT) << c.family;
        model.injected_faults().Clear();
        model.SetResetStuck(false);
        EXPECT_EQ(hw().mac.ops.reset_hw(&hw()), DULME_OK) << c.family;
        Release();
    }
}

// The reset sets its bit over the device control as read: one that could not
// be read is not written from nothing (its other bits would be cleared), so no
// reset is started and the reset reports it did not complete.
TEST_F(DulmeResetPollTest, UnreadControlStartsNoReset)
{
    for (const auto &c : kFamilies) {
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS) << c.family;
        zkt::sim::DulmeModel &model = Model(c.device);
        const u32 resets = model.device_resets() + model.mac_resets();
        model.injected_faults().FailRegisters(0, 0x0, 0x3, Access::Read);
        EXPECT_NE(hw().mac.ops.reset_hw(&hw()), DULME_OK) << c.family;
        EXPECT_EQ(model.device_resets() + model.mac_resets(), resets) << c.family;
        model.injected_faults().Clear();
        EXPECT_EQ(hw().mac.ops.reset_hw(&hw()), DULME_OK) << c.family;
        Release();
    }
}

} // namespace dulme_reset_poll
} // namespace zkt::test
