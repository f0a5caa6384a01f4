// The thin gigabit copper families' PHY registers.
#include "sim/thin_copper/thin_copper_phy.h"

namespace zkt::sim {

namespace {

struct ThinCopperRegister {
    u32 page, reg;
};
constexpr ThinCopperRegister kThinCopperRegisters[] = {{0, 16}, {0, 17}, {0, 18}, {0, 19}, {0, 22},
                                                       {0, 31}, {5, 21}, {193, 16}};

// Status bits the cable drives: the MDI bits follow a crossed cable (set
// when `crossed` equals `setWhen`), the polarity bits are all set by a
// reversed one (and stored otherwise).
struct CableBits {
    ThinCopperPhy::Family family;
    u32 page, reg;
    u16 bits;
    bool mdi;
    bool setWhen;
};
constexpr CableBits kCableBits[] = {
    {ThinCopperPhy::Family::Hesrak, 0, 17, 1u << 6, true, false},
    {ThinCopperPhy::Family::Calderwyn, 0, 17, 1u << 6, true, true},
    {ThinCopperPhy::Family::Stavenor, 0, 18, 1u << 9, true, true},
    {ThinCopperPhy::Family::Stavenor, 0, 31, 0xFu << 10, false, true},
    {ThinCopperPhy::Family::Calderwyn, 5, 21, 0xFu, false, true},
};

} // namespace

struct ThinCopperFamilyRow {
    const char *name;
    u32 id;
    ThinCopperPhy::Family family;
};
constexpr ThinCopperFamilyRow kThinCopperFamilies[] = {
    {"hesrak", ThinCopperPhy::kHesrakId, ThinCopperPhy::Family::Hesrak},
    {"stavenor", ThinCopperPhy::kStavenorId, ThinCopperPhy::Family::Stavenor},
    {"calderwyn", ThinCopperPhy::kCalderwynId, ThinCopperPhy::Family::Calderwyn},
};

std::unique_ptr<ThinCopperPhy> ThinCopperPhy::For(u32 id)
{
    for (const ThinCopperFamilyRow &row : kThinCopperFamilies)
        if (row.id == id)
            return std::make_unique<ThinCopperPhy>(row.family);
    return nullptr;
}

std::unique_ptr<ThinCopperPhy> ThinCopperPhy::Named(const std::string &name)
{
    for (const ThinCopperFamilyRow &row : kThinCopperFamilies)
        if (name == row.name)
            return std::make_unique<ThinCopperPhy>(row.family);
    return nullptr;
}

bool ThinCopperPhy::Claims(u32 reg, u32 *page)
{
    *page = page_;
    page_ = 0;
    for (const ThinCopperRegister &known : kThinCopperRegisters)
        if (known.page == *page && known.reg == reg)
            return true;
    return false;
}

u16 ThinCopperPhy::Peek(u32 page, u32 reg) const
{
    const auto it = regs_.find({page, reg});
    return it == regs_.end() ? 0 : it->second;
}

u16 ThinCopperPhy::StatusBits(u32 page, u32 reg, bool crossed, bool reversed) const
{
    u16 value = Peek(page, reg);
    for (const CableBits &bits : kCableBits) {
        if (bits.family != family_ || bits.page != page || bits.reg != reg)
            continue;
        if (bits.mdi)
            value = crossed == bits.setWhen ? (u16)(value | bits.bits) : (u16)(value & ~bits.bits);
        else if (reversed)
            value |= bits.bits;
    }
    return value;
}

bool ThinCopperPhy::Read(u32 reg, bool crossed, bool reversed, u16 *value)
{
    u32 page = 0;
    *value = 0;
    if (!Claims(reg, &page))
        return page != 0; // another page's register: nothing there
    *value = StatusBits(page, reg, crossed, reversed);
    return true;
}

bool ThinCopperPhy::Write(u32 reg, u16 value)
{
    if (reg == kPageSelect) {
        page_ = value >> 5;
        return true;
    }
    u32 page = 0;
    if (!Claims(reg, &page))
        return page != 0;
    regs_[{page, reg}] = value;
    return true;
}

} // namespace zkt::sim
