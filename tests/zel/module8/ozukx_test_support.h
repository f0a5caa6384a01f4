// Fixture of the simulator-model module tests: the 100-gigabit test host
// (its function 4 is the simulator model), helpers to open it and reach its
// shared-code record, its firmware peer and its admin queue's engine.
#ifndef ZKT_TESTS_ZEL_MODULE8_OZUKX_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE8_OZUKX_TEST_SUPPORT_H

#include "../module7/ozuk_test_support.h"
#include "zel/adapters/module8/ozukx_i.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {

class OzukxHostTest : public OzukHostTest {
protected:
    static constexpr u8 kSimulator = 4;
    STATUS_CODE OpenSim(INIT_FLAGS flags) { return Open(kSimulator, flags); }
    hw_100g_sim *hw() { return &zel::ozukx::PrivateOf(&adapter())->Hw; }
    zkt::sim::OzukFirmware &peer() { return Model(kSimulator).firmware(); }
    zkt::sim::DescriptorQueueEngine &admin() { return Model(kSimulator).queue(zkt::sim::OzukFirmware::kAdmin); }
    u32 Reg(u32 offset) { return Model(kSimulator).registers().Peek(offset); }
    // The peer's logged requests of an opcode.
    std::vector<zkt::sim::QueueDescriptor> Requests(u16 opcode) { return SentTo(kSimulator, opcode); }
    u64 NowMs() { return sim_->clock.Peek() / 1000000; }
};

} // namespace zkt::test

#endif
