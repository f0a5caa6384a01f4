// Further admin commands of the hardware core: the PF context of the tools
// queue.
#include "ozuk_common.h"

s32 ozuk_aq_set_pf_context(hw_100g *hw, u8 pf_index, ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_SET_PF_CONTEXT);
    ozuk_desc_bytes(&desc)[16] = pf_index;
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}
