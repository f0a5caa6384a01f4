// Helpers of the PalmGateNS and LDRV component tests: an adapter whose TESK
// space 2 is the simulated Jastro firmware and whose clause-45 access is the
// simulated LDRV PHY, on a virtual clock; its port maps to a lane the test
// chooses (as the system-on-chip family's adapter answers its stored lane).
#ifndef ZKT_TESTS_AGENT_PHY_JASTRO_TEST_SUPPORT_H
#define ZKT_TESTS_AGENT_PHY_JASTRO_TEST_SUPPORT_H

#include <map>
#include <vector>

#include "adapter.h"
#include "os_platform.h"
#include "sim/core/virtual_clock.h"
#include "sim/jastro/jastro_firmware_model.h"
#include "sim/ldrv/ldrv_phy_model.h"

namespace zkt::test {

class JastroAdapter : public CAdapter {
public:
    explicit JastroAdapter(const zkt::sim::VirtualClock *clock) : firmware(clock) {}

    u32 ReadTesk(u32 device, u32 offset, u32, u32, u32 *value) override
    {
        return firmware.Read(device, offset, value);
    }
    u32 WriteTesk(u32 device, u32 offset, u32, u32, u32 value) override
    {
        return firmware.Write(device, offset, value);
    }
    u32 GetPortAsLane(u32) override { return lane; }
    u16 AQ_API_MDIO_Read(u32 port, u32 mmd, u32 reg) override { return phy.Read(port, mmd, reg); }
    // A read the model fails answers an access-layer error.
    u32 AQ_API_MDIO_ReadStatus(u32 port, u32 mmd, u32 reg, u16 *value) override
    {
        *value = phy.Read(port, mmd, reg);
        return phy.ReadFails(mmd, reg) ? kMdioReadFailed : 0;
    }
    static constexpr u32 kMdioReadFailed = 0xC86A2007u;
    void AQ_API_MDIO_Write(u32 port, u32 mmd, u32 reg, u32 value) override
    {
        phy.Write(port, mmd, reg, static_cast<std::uint16_t>(value));
    }
    // A write to a register of failing_writes (device << 16 | register) is
    // refused with an access-layer error and leaves the PHY alone.
    u32 AQ_API_MDIO_WriteStatus(u32 port, u32 mmd, u32 reg, u16 value) override
    {
        for (const u32 failing : failing_writes)
            if (failing == (mmd << 16 | reg))
                return kMdioWriteFailed;
        AQ_API_MDIO_Write(port, mmd, reg, value);
        return 0;
    }
    static constexpr u32 kMdioWriteFailed = 0xC86A2008u;
    std::vector<u32> failing_writes;
    u32 ReadMac(u32 reg, u32 *value) override
    {
        if (!mac.count(reg))
            return 1;
        *value = mac[reg];
        return 0;
    }

    zkt::sim::JastroFirmwareModel firmware;
    zkt::sim::LdrvPhyModel phy;
    std::map<u32, u32> mac;
    u32 lane = 0;
};

// A fixture base: the virtual clock installed for the test's lifetime.
class VirtualClockTest {
protected:
    VirtualClockTest() { zel::os::SetClock(&clock); }
    ~VirtualClockTest() { zel::os::SetClock(nullptr); }
    u64 ElapsedMs(u64 since) const { return (clock.Peek() - since) / 1000000ull; }
    zkt::sim::VirtualClock clock;
};

inline void Set(zkt::sim::JastroFirmwareModel &fw, const char *key, const std::string &value)
{
    std::string error;
    if (!fw.Configure(key, value, &error))
        throw std::runtime_error(error);
}

} // namespace zkt::test

#endif
