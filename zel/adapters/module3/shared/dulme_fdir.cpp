// The flow director of the ZV59 and later MACs: table starts, hashes, input
// masks and filter commands.
#include "dulme_fdir.h"

#include "zel_net_order.h"

#include <initializer_list>

#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kInitPolls = 10, kCommandPolls = 10;
constexpr u32 kSignatureStart = 0x4A060000u; // flex offset 6 words, bucket length 10, full threshold 4
constexpr u32 kPerfectStart = 0x4A067F30u;   // the same with perfect match, report status, drop queue 127
// Or'ed into the perfect-mode control only when the caller asks for cloud. The same flag must
// reach the mask and filter writes, because they choose their registers by it.
constexpr u32 kCloudMode = 0x400000u;
constexpr u32 kAddCommand = 0x8809u; // add, update, last, queue enable

// MAC types 6 to 8 (the WQ72 family) have the SCTP port mask and drop unmatched frames.
bool Wq72Family(const dulme_hw *hw)
{
    // An inclusive range of type numbers, so a new MAC type placed between 6 and 8 would join the
    // family without further change.
    return hw->mac.type >= 6 && hw->mac.type <= 8;
}

// Sets the clear bit and then takes it away, writing back the other command bits as read. The
// flush after each write pushes the set and the clear out to the device as two separate steps.
void PulseClearHashTable(dulme_hw *hw)
{
    const u32 command = DULME_READ_REG(hw, DULME_FDIRCMD);
    DULME_WRITE_REG(hw, DULME_FDIRCMD, command | DULME_FDIRCMD_CLEARHT);
    DULME_WRITE_FLUSH(hw);
    DULME_WRITE_REG(hw, DULME_FDIRCMD, command & ~DULME_FDIRCMD_CLEARHT);
    DULME_WRITE_FLUSH(hw);
}

// Ten reads with a millisecond after each failed one, so a table start that never finishes costs
// about 10 ms.
bool PollInitDone(dulme_hw *hw)
{
    for (u32 i = 0; i < kInitPolls; i++) {
        if (DULME_READ_REG(hw, DULME_FDIRCTRL) & DULME_FDIRCTRL_INIT_DONE)
            return true;
        ZelDelayMilliseconds(1);
    }
    return false;
}

} // namespace

void dulme_fdir_enable_ZV59(dulme_hw *hw, u32 control)
{
    DULME_TRACE();
    // Both keys go in before the control write, which starts the table build. They are the
    // constants the software hashes use; with different ones, the hashes computed here would name
    // the wrong buckets.
    DULME_WRITE_REG(hw, DULME_FDIRHKEY, DULME_ATR_BUCKET_HASH_KEY);
    DULME_WRITE_REG(hw, DULME_FDIRSKEY, DULME_ATR_SIGNATURE_HASH_KEY);
    DULME_WRITE_REG(hw, DULME_FDIRCTRL, control);
    DULME_WRITE_FLUSH(hw);
    // A timeout is only logged. The init functions built on this return DULME_OK either way, so
    // that result does not prove the tables are up.
    if (!PollInitDone(hw))
        DULME_DEBUG("%s: Flow Director poll time exceeded!\n");
}

s32 dulme_init_fdir_signature_ZV59(dulme_hw *hw, u32 control)
{
    DULME_TRACE();
    // Here control must still be the bare size code, as it serves as a shift count: 1 gives 64, 2
    // gives 128, 3 gives 256. The start bits are or'ed in only afterwards. A MAC without this hook
    // skips the step.
    if (hw->mac.ops.setup_rxpba)
        hw->mac.ops.setup_rxpba(hw, 0, 32u << control, 0);
    // Ignores the VLAN id, VLAN priority and pool (bits 0, 1 and 2, as in
    // dulme_fdir_set_input_mask_ZV59). This matches the add function, which strips the same fields
    // before hashing.
    DULME_WRITE_REG(hw, DULME_FDIRM, 0x7);
    dulme_fdir_enable_ZV59(hw, control | kSignatureStart);
    return DULME_OK;
}

s32 dulme_init_fdir_perfect_ZV59(dulme_hw *hw, u32 control, bool cloud)
{
    DULME_TRACE();
    if (hw->mac.ops.setup_rxpba)
        hw->mac.ops.setup_rxpba(hw, 0, 32u << control, 0);
    dulme_fdir_enable_ZV59(hw, control | kPerfectStart | (cloud ? kCloudMode : 0));
    return DULME_OK;
}

// Moves the drop queue of a running table by starting the table again, which clears its hash
// table; filters added earlier have to be added anew.
void dulme_set_fdir_drop_queue_ZV59(dulme_hw *hw, u8 queue)
{
    DULME_TRACE();
    // The table's mode and size come from the control as read: one that
    // could not be read is left as it is, tables and all.
    u32 control = 0;
    if (DULME_READ_REG_STATUS(hw, DULME_FDIRCTRL, &control) != DULME_OK)
        return;
    // Takes out the old drop queue (bits 14:8) and the done bit, so that the value written back
    // does not itself claim completion. With queue 5, 0x4A067F39 becomes 0x4A060031 and then
    // 0x4A060531, or 0x4A068531 in the WQ72 family.
    control &= ~0x7F08u;
    control |= (u32)(queue & 0x7F) << 8;
    if (Wq72Family(hw))
        control |= 0x8000;
    PulseClearHashTable(hw);
    dulme_fdir_enable_ZV59(hw, control);
}

// Waits about 100 microseconds at most for the command field to clear. The last value read is
// handed back even on timeout, but if no read succeeds *command keeps what the caller put there.
// dulme_fdir_erase_perfect_filter_ZV59 takes the filter-valid bit from it.
s32 dulme_fdir_check_cmd_complete(dulme_hw *hw, u32 *command)
{
    // Only a read that was made can show the command field idle.
    for (u32 i = 0; i < kCommandPolls; i++) {
        u32 value = 0;
        if (DULME_READ_REG_STATUS(hw, DULME_FDIRCMD, &value) == DULME_OK) {
            *command = value;
            if (!(value & DULME_FDIRCMD_CMD_MASK))
                return DULME_OK;
        }
        ZelDelayMicroseconds(10);
    }
    return DULME_ERR_FD_COMMAND_PENDING;
}

// Empties the tables while keeping their mode, size and drop queue. Unlike dulme_fdir_enable_ZV59
// it does not write the hash keys, so they must have been set by an earlier start, and it reports
// a timeout to the caller.
s32 dulme_reinit_fdir_tables_ZV59(dulme_hw *hw)
{
    DULME_TRACE();
    // The tables are started again with the control as read: one that could
    // not be read leaves them untouched.
    u32 control = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, DULME_FDIRCTRL, &control);
    if (read != DULME_OK)
        return read;
    control &= ~DULME_FDIRCTRL_INIT_DONE;
    u32 command = 0;
    // A command still in progress must end before the tables are cleared beneath it; on timeout
    // nothing has been written yet.
    const s32 status = dulme_fdir_check_cmd_complete(hw, &command);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: Flow Director previous command did not complete, aborting table re-initialization.\n");
        return status;
    }
    DULME_WRITE_REG(hw, DULME_FDIRFREE, 0);
    DULME_WRITE_FLUSH(hw);
    PulseClearHashTable(hw);
    DULME_WRITE_REG(hw, DULME_FDIRHASH, 0);
    DULME_WRITE_FLUSH(hw);
    DULME_WRITE_REG(hw, DULME_FDIRCTRL, control);
    DULME_WRITE_FLUSH(hw);
    if (!PollInitDone(hw)) {
        DULME_DEBUG("%s: Flow Director Signature poll time exceeded!\n");
        return DULME_ERR_FD_REINIT;
    }
    // These registers clear on read, so the values are thrown away and counting begins afresh with
    // the empty tables.
    for (u32 i = 0; i < 5; i++)
        (void)DULME_READ_REG(hw, DULME_FDIRSTAT(i));
    return DULME_OK;
}

u32 dulme_atr_compute_sig_hash_ZV59(u32 input_word, u32 common_word)
{
    return zel::dulme::fdir::SignatureHash(input_word, common_word);
}

// Changes the input in place: the masked fields are also what the filter write later sends. The
// mask's own bkt_hash should be 0, because word 13 holds that field and is folded into the hash; a
// zero there wipes any earlier result first.
void dulme_atr_compute_perfect_hash_ZV59(dulme_atr_input *input, const dulme_atr_input *mask)
{
    for (u32 i = 0; i < 14; i++)
        input->dword_stream[i] &= mask->dword_stream[i];
    input->formatted.bkt_hash = zel::dulme::fdir::BucketHash(*input);
}

u32 dulme_get_fdirtcpm_ZV59(const dulme_atr_input *mask)
{
    // The register wants each port's bits in reverse order. A destination mask of 0xFFF0 with
    // source 0 gives 0xFFF00000, reversed to 0x0FFF0000; the caller then writes the complement,
    // 0xF000FFFF.
    const u32 v = (u32)ntohs(mask->formatted.dst_port) << 16 | ntohs(mask->formatted.src_port);
    return zel::dulme::fdir::ReverseHalves(v);
}

// In the caller's mask a set bit means compare; in the registers it means ignore, hence the
// complements. All checks come before the first register write, so a rejected mask leaves the old
// one in force. The registers have no filter index: each call replaces the mask set by the one
// before.
s32 dulme_fdir_set_input_mask_ZV59(dulme_hw *hw, dulme_atr_input *mask, bool cloud)
{
    DULME_TRACE();
    if (mask->formatted.bkt_hash)
        DULME_DEBUG("%s:  bucket hash should always be 0 in mask\n");
    // Bits are added for fields to ignore. A mask comparing everything leaves 0x20, an all-zero
    // mask gives 0x3F, and cloud mode adds 0x40 to either.
    u32 field = 0x20;
    switch (mask->formatted.vm_pool & 0x7F) {
    case 0x0:
        field |= 0x4;
        break;
    case 0x7F:
        break;
    default:
        DULME_DEBUG("%s:  Error on vm pool mask\n");
        return DULME_ERR_BAD_CONFIG;
    }
    switch (mask->formatted.flow_type & 0x3) {
    case 0x0:
        field |= 0x8;
        // Ports mean nothing once the L4 type is ignored, so a port mask is refused here.
        if (mask->formatted.dst_port || mask->formatted.src_port) {
            DULME_DEBUG("%s:  Error on src/dst port mask\n");
            return DULME_ERR_BAD_CONFIG;
        }
        break;
    case 0x3:
        break;
    default:
        DULME_DEBUG("%s:  Error on flow type mask\n");
        return DULME_ERR_BAD_CONFIG;
    }
    // Bit 12 of the tag is dropped before the test, so 0xFFFF counts as 0xEFFF. Id and priority
    // can each be compared whole or ignored, but not in part.
    switch (ntohs(mask->formatted.vlan_id) & 0xEFFF) {
    case 0x0000:
        field |= 0x3;
        break;
    case 0x0FFF:
        field |= 0x2;
        break;
    case 0xE000:
        field |= 0x1;
        break;
    case 0xEFFF:
        break;
    default:
        DULME_DEBUG("%s:  Error on VLAN mask\n");
        return DULME_ERR_BAD_CONFIG;
    }
    switch (mask->formatted.flex_bytes & 0xFFFF) {
    case 0x0000:
        field |= 0x10;
        break;
    case 0xFFFF:
        break;
    default:
        DULME_DEBUG("%s:  Error on flexible byte mask\n");
        return DULME_ERR_BAD_CONFIG;
    }
    if (cloud) {
        // Starts with MAC, tunnel type and TNI/VNI all compared. Ignoring all three adds 0x03F0,
        // 0x0800 and 0xF000, which makes 0xFFFFFFFF. Only the first MAC byte is examined and it
        // decides for all six.
        u32 ipv6 = 0xFFFF040Fu;
        switch (mask->formatted.inner_mac[0]) {
        case 0x00:
            ipv6 |= 0x03F0;
            break;
        case 0xFF:
            break;
        default:
            DULME_DEBUG("%s:  Error on inner_mac byte mask\n");
            return DULME_ERR_BAD_CONFIG;
        }
        switch (mask->formatted.tni_vni) {
        case 0x00FFFFFFu:
            ipv6 |= 0x1000;
            break;
        case 0xFFFFFFFFu:
            break;
        case 0:
            ipv6 |= 0xF000;
            break;
        default:
            DULME_DEBUG("%s:  Error on TNI/VNI byte mask\n");
            return DULME_ERR_BAD_CONFIG;
        }
        switch (mask->formatted.tunnel_type) {
        case 0x0000:
            ipv6 |= 0x0800;
            break;
        case 0xFFFF:
            break;
        default:
            DULME_DEBUG("%s:  Error on tunnel type byte mask\n");
            return DULME_ERR_BAD_CONFIG;
        }
        DULME_WRITE_REG(hw, DULME_FDIRIP6M, ipv6);
        // Cloud filters do not load outer addresses or ports, so these masks ignore them entirely.
        for (u32 reg : {DULME_FDIRTCPM, DULME_FDIRUDPM, DULME_FDIRDIP4M, DULME_FDIRSIP4M})
            DULME_WRITE_REG(hw, reg, 0xFFFFFFFFu);
        if (Wq72Family(hw))
            DULME_WRITE_REG(hw, DULME_FDIRSCTPM, 0xFFFFFFFFu);
        DULME_WRITE_REG(hw, DULME_FDIRM, field | 0x40);
        return DULME_OK;
    }
    DULME_WRITE_REG(hw, DULME_FDIRM, field);
    const u32 ports = dulme_get_fdirtcpm_ZV59(mask);
    DULME_WRITE_REG(hw, DULME_FDIRTCPM, ~ports);
    DULME_WRITE_REG(hw, DULME_FDIRUDPM, ~ports);
    if (Wq72Family(hw))
        DULME_WRITE_REG(hw, DULME_FDIRSCTPM, ~ports);
    DULME_WRITE_REG(hw, DULME_FDIRSIP4M, ~mask->formatted.src_ip[0]);
    DULME_WRITE_REG(hw, DULME_FDIRDIP4M, ~mask->formatted.dst_ip[0]);
    DULME_WRITE_REG(hw, DULME_FDIRIP6M, ~(mask->formatted.dst_ip[0] << 16 | (mask->formatted.src_ip[0] & 0xFFFF)));
    return DULME_OK;
}

void dulme_fdir_add_signature_filter_ZV59(dulme_hw *hw, u32 input, u32 common, u8 queue)
{
    DULME_TRACE();
    const u32 flow_type = (input >> 8) & 0xFF;
    switch (flow_type & 0xF) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
        break;
    default:
        DULME_DEBUG("%s:  Error on flow type input\n");
        return;
    }
    // Keeps only the flow type byte of the first input word; pool and VLAN are left out, as the
    // mask register ignores them in signature mode.
    const u32 hash = dulme_atr_compute_sig_hash_ZV59(input & 0xFF00u, common);
    // Flow type 6 for queue 5 gives 0x588C9, and its tunnelled form 0x16 gives 0x8588C9. The queue
    // must stay below 128, since bit 23 above it is the tunnel flag.
    u32 command = kAddCommand | (flow_type & 0xF) << 5 | (u32)queue << 16;
    if (flow_type & DULME_ATR_L4TYPE_TUNNEL)
        command |= DULME_FDIRCMD_TUNNEL;
    DULME_WRITE_REG(hw, DULME_FDIRHASH, hash);
    DULME_WRITE_REG(hw, DULME_FDIRCMD, command);
    DULME_DEBUG("%s: Tx Queue=%x hash=%x\n", queue, hash);
}

s32 dulme_fdir_write_perfect_filter_ZV59(dulme_hw *hw, dulme_atr_input *input, u16 index, u8 queue, bool cloud)
{
    DULME_TRACE();
    const auto &f = input->formatted;
    if (!cloud) {
        DULME_WRITE_REG(hw, DULME_FDIRIPSA, f.src_ip[0]);
        DULME_WRITE_REG(hw, DULME_FDIRIPDA, f.dst_ip[0]);
        // Ports and VLAN are swapped to host order, while the addresses go out as they lie in
        // memory.
        DULME_WRITE_REG(hw, DULME_FDIRPORT, (u32)ntohs(f.dst_port) << 16 | ntohs(f.src_port));
    }
    DULME_WRITE_REG(hw, DULME_FDIRVLAN, (u32)f.flex_bytes << 16 | ntohs(f.vlan_id));
    if (cloud) {
        // The MAC's first byte lands lowest: 00:1B:21:3C:4D:5E becomes 0x3C211B00 here and 0x5E4D
        // in the next register, whose top bit only tells whether there is a tunnel type.
        DULME_WRITE_REG(hw, DULME_FDIRSIP6(0),
                        (u32)f.inner_mac[0] | (u32)f.inner_mac[1] << 8 | (u32)f.inner_mac[2] << 16 |
                            (u32)f.inner_mac[3] << 24);
        DULME_WRITE_REG(hw, DULME_FDIRSIP6(1),
                        (f.tunnel_type ? 0x80000000u : 0) | (u32)f.inner_mac[4] | (u32)f.inner_mac[5] << 8);
        DULME_WRITE_REG(hw, DULME_FDIRSIP6(2), f.tni_vni);
    }
    // Index and bucket together name the filter: index 3 with bucket 0x1A2 gives 0x000301A2. The
    // flush gets this and the fields above to the device before the command that uses them.
    DULME_WRITE_REG(hw, DULME_FDIRHASH, (u32)index << 16 | f.bkt_hash);
    DULME_WRITE_FLUSH(hw);
    u32 command = kAddCommand | (queue == DULME_FDIR_DROP_QUEUE ? DULME_FDIRCMD_DROP : 0) |
                  (f.flow_type & DULME_ATR_L4TYPE_TUNNEL ? DULME_FDIRCMD_TUNNEL : 0) | (u32)f.flow_type << 5 |
                  (u32)queue << 16 | (u32)f.vm_pool << 24;
    DULME_WRITE_REG(hw, DULME_FDIRCMD, command);
    if (dulme_fdir_check_cmd_complete(hw, &command) != DULME_OK) {
        DULME_DEBUG("%s: Flow Director command did not complete!\n");
        return DULME_ERR_FD_COMMAND_PENDING;
    }
    return DULME_OK;
}

// Order matters: the mask registers are set first, then the input is masked and hashed, then
// written. Both records are changed, the mask in its flow type and the input in its masked fields
// and bkt_hash.
s32 dulme_fdir_add_perfect_filter_ZV59(dulme_hw *hw, dulme_atr_input *input, dulme_atr_input *mask, u16 index,
                                       u8 queue, bool cloud)
{
    DULME_TRACE();
    const u32 flow_type = input->formatted.flow_type;
    if (flow_type > 23) {
        DULME_DEBUG("%s:  Error on flow type input\n");
        return DULME_ERR_BAD_CONFIG;
    }
    const bool no_ports = input->formatted.src_port == 0 && input->formatted.dst_port == 0;
    switch (flow_type) {
    case 0:
    case 4:
    case 16:
    case 20:
    case 3:
    case 7:
    case 19:
    case 23:
        if (!no_ports) {
            DULME_DEBUG("%s:  Error on src/dst port\n");
            return DULME_ERR_BAD_CONFIG;
        }
        // Type 0 or 4 yields mask 4, whose low bits are 0, so the L4 type is ignored and a nonzero
        // port mask is refused by the next call. Type 3 or 7 yields 7, which keeps the L4 type
        // compared.
        mask->formatted.flow_type = (flow_type & 0x3) == 3 ? 7 : 4;
        break;
    case 1:
    case 2:
    case 5:
    case 6:
    case 17:
    case 18:
    case 21:
    case 22:
        mask->formatted.flow_type = 7;
        break;
    default:
        DULME_DEBUG("%s:  Error on flow type input\n");
        return DULME_ERR_BAD_CONFIG;
    }
    const s32 status = dulme_fdir_set_input_mask_ZV59(hw, mask, cloud);
    if (status != DULME_OK)
        return status;
    dulme_atr_compute_perfect_hash_ZV59(input, mask);
    return dulme_fdir_write_perfect_filter_ZV59(hw, input, index, queue, cloud);
}

s32 dulme_fdir_erase_perfect_filter_ZV59(dulme_hw *hw, dulme_atr_input *input, u16 index)
{
    DULME_TRACE();
    // The input must still carry the bkt_hash computed when the filter was added, and the index
    // must be the same, or another entry is queried.
    const u32 hash = (u32)index << 16 | input->formatted.bkt_hash;
    DULME_WRITE_REG(hw, DULME_FDIRHASH, hash);
    DULME_WRITE_FLUSH(hw);
    DULME_WRITE_REG(hw, DULME_FDIRCMD, DULME_FDIRCMD_QUERY_REMOVE);
    u32 command = 0;
    if (dulme_fdir_check_cmd_complete(hw, &command) != DULME_OK) {
        DULME_DEBUG("%s: Flow Director command did not complete!\n");
        return DULME_ERR_FD_COMMAND_PENDING;
    }
    // Removes only what the query found; a filter that is not there still counts as success. The
    // hash register is loaded again before the second command, and the function returns without
    // waiting for the removal to finish.
    if (command & DULME_FDIRCMD_FILTER_VALID) {
        DULME_WRITE_REG(hw, DULME_FDIRHASH, hash);
        DULME_WRITE_FLUSH(hw);
        DULME_WRITE_REG(hw, DULME_FDIRCMD, DULME_FDIRCMD_REMOVE);
    }
    return DULME_OK;
}
