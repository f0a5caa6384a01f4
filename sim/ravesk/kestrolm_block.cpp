// The Kestrolm register block's registers and reset values.
#include "sim/ravesk/kestrolm_block.h"

namespace zkt::sim {

namespace {

struct BlockReset {
    u32 offset;
    u32 reset;
};

// Autonegotiation enabled in the link control; the equaliser read-outs of a
// trained lane; the transmit FFE in use (Cm1 4, C1 10, C0 40), not
// overridden.
constexpr BlockReset kBlockRegisters[] = {
    {KestrolmBlock::kLinkStatus, 0},          {KestrolmBlock::kLinkControl, 0x20050000},
    {KestrolmBlock::kLinkControl2, 0},        {KestrolmBlock::kFecStatus, 0},
    {KestrolmBlock::kRxVga, 0x0000A41C},      {KestrolmBlock::kRxTdfe1, 0x00C1F0C2},
    {KestrolmBlock::kRxTdfe1 + 4, 0x0080F0FE}, {KestrolmBlock::kRxTdfe1 + 8, 0x00403041},
    {KestrolmBlock::kRxFfe, 0x0008C31E},      {KestrolmBlock::kRxDfe1, 0x00057E0C},
    {KestrolmBlock::kRxDfe2, 0x0000023D},     {KestrolmBlock::kTxFfeOverride, 0},
    {KestrolmBlock::kTxFfeControl, 0},        {KestrolmBlock::kTxFfeInUse, 0xA0A10000},
};

} // namespace

// The registers are declared before the link model brings the links up.
RaveskTeskModel &KestrolmBlock::Declared(RaveskTeskModel &space)
{
    for (u32 port = 0; port < kPorts; ++port)
        for (const BlockReset &reg : kBlockRegisters)
            space.Define(kDevice, At(port, reg.offset), reg.reset);
    return space;
}

KestrolmBlock::KestrolmBlock(RaveskTeskModel &space, VirtualClock &clock)
    : link_(Declared(space), clock, RaveskLinkModel::Blocks{kDevice, kPorts})
{
    // The platform's ports link in KR (interface code 1).
    link_.mode = 1;
    for (u32 port = 0; port < kPorts; ++port)
        link_.LinkUp(port);
}

} // namespace zkt::sim
