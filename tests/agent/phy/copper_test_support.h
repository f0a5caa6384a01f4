// A bare adapter whose MDIO reaches a simulated LDRV PHY (the copper PHY of
// the LDRV and TRVQ kinds) and whose MAC registers are plain storage, for the
// copper components' tests; `Json` gives a tagged writer's text.
#ifndef ZKT_TESTS_AGENT_PHY_COPPER_TEST_SUPPORT_H
#define ZKT_TESTS_AGENT_PHY_COPPER_TEST_SUPPORT_H

#include <map>
#include <string>

#include "adapter.h"
#include "json_writer.h"
#include "sim/ldrv/ldrv_phy_model.h"

namespace zkt::test {

class CopperMdioAdapter : public CAdapter {
public:
    CopperMdioAdapter() { phyPort = 0; }
    u16 AQ_API_MDIO_Read(u32 port, u32 mmd, u32 reg) override { return phy.Read(port, mmd, reg); }
    // A read the model fails answers an access-layer error.
    u32 AQ_API_MDIO_ReadStatus(u32 port, u32 mmd, u32 reg, u16 *value) override
    {
        *value = phy.Read(port, mmd, reg);
        return phy.ReadFails(mmd, reg) ? kReadFailed : 0;
    }
    static constexpr u32 kReadFailed = 0xC86A2007u;
    void AQ_API_MDIO_Write(u32 port, u32 mmd, u32 reg, u32 value) override
    {
        phy.Write(port, mmd, reg, (u16)value);
    }
    u32 ReadMac(u32 reg, u32 *value) override
    {
        *value = mac[reg];
        return 0;
    }
    // The first writer of the tag as JSON text, then cleared.
    std::string Json(const std::string &tag)
    {
        JSONWriter *writer = selectJsonObj(tag);
        if (!writer)
            return "(no writer)";
        const std::string text = writer->GetJsonString();
        writer->clear();
        return text;
    }
    zkt::sim::LdrvPhyModel phy;
    std::map<u32, u32> mac;
};

} // namespace zkt::test

#endif
