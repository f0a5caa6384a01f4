// The 100-gigabit firmware peer under a withheld-event fault: the command
// is carried out and answered as usual, only its completion event never
// reaches the receive ring, and the events after the fault is spent come
// again.
#include <gtest/gtest.h>

#include <vector>

#include "sim/core/faults.h"
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {
namespace {

TEST(OzukEventFault, TheCommandIsCarriedOutAndOnlyItsEventIsWithheld)
{
    OzukFirmware firmware;
    Faults faults;
    firmware.faults = &faults;
    std::vector<u16> events;
    firmware.SetEventSink([&](OzukFirmware::Channel, const QueueDescriptor &event) {
        events.push_back(DescGet16(event, 2));
    });
    u32 base = 0, size = 0;
    ASSERT_TRUE(firmware.nvm.Module(OzukNvm::kOromModule, &base, &size));
    const auto erase = [&] {
        QueueDescriptor desc{};
        DescPut16(desc, 2, 0x0702);
        DescPut16(desc, 20, OzukNvm::kOromModule);
        std::vector<u8> buffer;
        firmware.Answer(OzukFirmware::kAdmin, desc, buffer);
        return DescGet16(desc, 6);
    };
    firmware.nvm.image()[base] = 0x12;
    faults.WithholdEvents("firmware", 0x0702);
    faults.WithholdEvents("firmware", 0x0703); // another opcode's fault stays armed
    EXPECT_EQ(erase(), 0) << "answered as usual";
    EXPECT_EQ(firmware.nvm.image()[base], 0xFF) << "the erase was carried out";
    EXPECT_TRUE(events.empty()) << "its completion event was withheld";
    EXPECT_EQ(erase(), 0);
    EXPECT_EQ(events, std::vector<u16>{0x0702}) << "the spent fault withholds no more";
    EXPECT_TRUE(faults.TakeEvent("firmware", 0x0703));
}

} // namespace
} // namespace zkt::sim
