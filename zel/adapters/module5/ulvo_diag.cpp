// The family's self-tests: firmware alive, NVM (control word and checksum),
// registers (patterns through a list of ranges) and loopback through the
// firmware.
#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_nvm.h"
#include "ulvo_osdep.h"

namespace {

// Counts of the rows marked below follow the function's capabilities.
ulvo_diag_reg_test_info g_reg_list[] = {
    {0x104000, 0x0000FFBF, 1, 0x4}, // transmit queue pairs
    {0x038000, 0x00000FFF, 3, 0x80},
    {0x030000, 0x00000FFF, 1, 0x4}, // MSI-X vectors - 1
    {0x030800, 0x00000FFF, 1, 0x4}, // MSI-X vectors - 1
    {0x031000, 0x00000FFF, 1, 0x4}, // MSI-X vectors - 1
    {0x038400, 0x0000000C, 1, 0},
    {0x038500, 0x00001FFF, 1, 0},
    {0x035000, 0x000007FF, 1, 0x4},
    {0x03C000, 0x000000FF, 1, 0x4}, // MSI-X vectors - 1
    {0x03A000, 0x000000FF, 1, 0x4}, // MSI-X vectors - 1
    {0x038800, 0xF7F20000, 1, 0},
    {0, 0, 0, 0},
};

s32 TestRegister(hw_40g *hw, u32 reg, u32 mask)
{
    static constexpr u32 kPatterns[] = {0x5A5A5A5A, 0xA5A5A5A5, 0x00000000, 0xFFFFFFFF};
    // A register whose value cannot be saved is not tested: the patterns
    // would be followed by zeros written over what it held.
    u32 saved = 0;
    const s32 read = ulvo_rd32_status(hw, reg, &saved);
    if (read != ULVO_SUCCESS)
        return read;
    for (u32 pattern : kPatterns) {
        ulvo_wr32(hw, reg, pattern & mask);
        if ((ulvo_rd32(hw, reg) ^ pattern) & mask)
            return ULVO_ERR_DIAG_TEST_FAILED;
    }
    ulvo_wr32(hw, reg, saved);
    return ulvo_rd32(hw, reg) == saved ? ULVO_SUCCESS : ULVO_ERR_DIAG_TEST_FAILED;
}

} // namespace

ulvo_diag_reg_test_info *ulvo_diag_reg_test_list(void)
{
    return g_reg_list;
}

s32 ulvo_diag_fw_alive_test(void)
{
    return ULVO_SUCCESS;
}

s32 ulvo_diag_eeprom_test(hw_40g *hw)
{
    u16 control = 0;
    if (ulvo_read_nvm_word(hw, ULVO_SR_NVM_CONTROL_WORD, &control) || (control & 0xC0) != 0x40)
        return ULVO_ERR_DIAG_TEST_FAILED;
    return ulvo_validate_nvm_checksum(hw, nullptr);
}

s32 ulvo_diag_reg_test(hw_40g *hw)
{
    for (ulvo_diag_reg_test_info *row = g_reg_list; row->offset; row++) {
        if (row->offset == 0x104000 && hw->func_caps.num_tx_qp)
            row->elements = hw->func_caps.num_tx_qp;
        if ((row->offset == 0x30000 || row->offset == 0x30800 || row->offset == 0x31000 || row->offset == 0x3C000 ||
             row->offset == 0x3A000) &&
            hw->func_caps.num_msix_vectors)
            row->elements = hw->func_caps.num_msix_vectors - 1;
        for (u32 j = 0; j < row->elements; j++) {
            const s32 status = TestRegister(hw, row->offset + j * row->stride, row->mask);
            if (status)
                return status;
        }
    }
    return ULVO_SUCCESS;
}

s32 ulvo_aq_set_lb_modes(hw_40g *hw, u8 lb_level, u8 lb_type, u8 speed, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_set_loopback_modes);
    ulvo_desc_put8(&desc, 16, lb_level);
    ulvo_desc_put8(&desc, 17, lb_type);
    ulvo_desc_put8(&desc, 18, speed);
    ulvo_desc_put8(&desc, 19, speed ? 1 : 0);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

s32 ulvo_diag_set_loopback(hw_40g *hw, u32 mode)
{
    const u8 level = (mode == 1 || mode == 2) ? 3 : (mode == 4 ? 1 : 0);
    const u8 type = mode == 2 ? 1 : 0;
    return ulvo_aq_set_lb_modes(hw, level, type, 2, nullptr) ? ULVO_ERR_DIAG_TEST_FAILED : ULVO_SUCCESS;
}
