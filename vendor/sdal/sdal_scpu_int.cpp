// SCPU interrupts: the one road to the firmware of the SerDes lanes and the
// SBus master (the SDRA forms, the SerDes and SBus-master methods, slice bits
// of octal lanes), the checked and broadcast forms and the interrupt array.
#include <stdarg.h>
#include <string.h>

#include "sdal_scpu_util.h"

using namespace sdal_scpu;

namespace {

// Bits 16 and 17 of a SerDes status word; an interrupt counts as finished once both are clear.
const char *PendingText(uint value)
{
    switch ((value >> 16) & 3) {
    case 3: return "disabled & in_progress";
    case 2: return "disabled";
    case 1: return "in_progress";
    default: return "";
    }
}

// The SBus master method of an interrupt.
uint MasterInt(Sdal_t *sdal, uint addr, int code, int data)
{
    if (!sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 1, 3u))
        return 0;
    // Data goes in the upper half and the code in the lower, the reverse of the SerDes request
    // word. Code 0x02 with data 0x1234 gives 0x12340002 here and 0x00021234 for a SerDes.
    kelvra_sbus_wr(sdal, addr, 2, (uint)(data & 0xFFFF) << 16 | (uint)(code & 0xFFFF));
    const uint start = kelvra_sbus_rd(sdal, addr, 7);
    // Bit 0 of register 7 is raised and lowered to trigger the request, so the request word must
    // already be in register 2.
    kelvra_sbus_wr(sdal, addr, 7, start | 1);
    kelvra_sbus_wr(sdal, addr, 7, start & ~1u);
    // The controller revision decides what the end looks like: from 0xBE on bit 15 of the status
    // drops, before that the low ten bits become nonzero.
    const bool newer = sdal_get_ip_rev(sdal, kelvra_make_sbus_controller_addr(addr)) >= 0xBE;
    int loops = 0;
    for (; loops <= sdal->scpu_int_timeout; loops++) {
        // The first twelve polls run without a pause to keep short interrupts fast; after that
        // each poll waits first.
        if (loops >= 12)
            ms_sleep(1);
        const uint status = kelvra_sbus_rd(sdal, addr, 8);
        if (newer ? !(status & 0x8000) : (status & 0x3FF) != 0)
            break;
    }
    if (loops < sdal->scpu_int_timeout) {
        const uint status = kelvra_sbus_rd(sdal, addr, 8);
        const uint answer = status >> 16;
        if (sdal->debug > 6)
            SDAL_LOG(sdal, SDAL_DEBUG7, "SBus %s, loops: %d, int: 0x%02x 0x%04x -> 0x%04x.\n", sdal_addr_to_str(addr),
                     loops, code, data, answer);
        const uint completion = status & 0x7FFF;
        // A completion code of 1 yields the plain answer. Any other is placed above it, so status
        // 0x00050003 returns 0x00030005 and a caller comparing the whole value does not take it
        // for a plain 5.
        return completion == 1 ? answer : answer | completion << 16;
    }
    // A processor that does not answer is no longer assumed to run, so the next interrupt probes
    // it before sending.
    RunningFlag(sdal, addr) = 0;
    SDAL_FAIL(sdal, "Interrupt 0x%02x,0x%04x timed out after %d loops on SBus address %s -> 0x%x.\n", code, data,
              sdal->scpu_int_timeout, sdal_addr_to_str(addr), 0u);
    return 0;
}

// One SDRA command for the whole interrupt.
uint SdraInt(Sdal_t *sdal, uint addr, int code, int data)
{
    char command[64];
    // This form sends only the low 16 address bits, which would lose the slice held in bits 16 to
    // 19, so the slice is put into the interrupt code. The other form sends the code unchanged
    // along with the address as text.
    if (sdal->capabilities & 0x10)
        snprintf(command, 63, "scpu_int 0x%02x 0x%04x 0x%04x", addr & 0xFFFF, kelvra_add_int_slice_sel(sdal, addr, code),
                 (uint)data & 0xFFFF);
    else
        snprintf(command, sizeof command, "scpu_int %s 0x%04x 0x%04x", sdal_addr_to_str(addr), (uint)code,
                 (uint)data & 0xFFFF);
    const uint result = (uint)kelvra_sdra_send_command_int(sdal, command);
    SDAL_LOG(sdal, SDAL_DEBUG7, "%s -> 0x%04x\n", command, result);
    return result;
}

int BroadcastInt(Sdal_t *sdal, uint mask, bool masked, int code, int data, int count, va_list ap)
{
    for (int i = 0; i < count; i++) {
        // The address is taken from the argument list even when the mask leaves it out; otherwise
        // later positions would no longer match their mask bits.
        const uint addr = va_arg(ap, uint);
        // The limit of 32 keeps the shift within the width of mask.
        if (!masked || (i < 32 && (mask >> i & 1)))
            kelvra_scpu_int(sdal, addr, code, data);
    }
    return sdal->return_code;
}

// Whether an element of an interrupt array is sent in attempt k.
bool SentInAttempt(const Kelvra_scpu_int_request_t &element, int attempt)
{
    // Bit 0 is tested first, so it wins if both bits are set.
    if (element.flags & 1)
        return attempt == 0;
    if (element.flags & 2)
        return attempt > 0;
    return true;
}

// Sends the requests of an attempt as one queued batch and repeats it while any status is pending.
// A retry sends the interrupts again rather than just reading their status. Errors are left in
// sdal->return_code, which the caller compares.
void ArrayBatched(Sdal_t *sdal, uint addr, int count, Kelvra_scpu_int_request_t *elements)
{
    SDAL_LOG(sdal, SDAL_DEBUG5, "num_elements = %d\n", count);
    std::vector<uint> values((size_t)count);
    for (int attempt = 0; attempt < sdal->scpu_int_timeout; attempt++) {
        std::vector<int> sent;
        for (int i = 0; i < count; i++) {
            // Cleared in every attempt, so an element that is not part of the last attempt ends
            // with 0.
            elements[i].ret = 0;
            if (SentInAttempt(elements[i], attempt))
                sent.push_back(i);
        }
        // Each request is followed by its status read; the last read flushes.
        for (size_t k = 0; k < sent.size(); k++) {
            const Kelvra_scpu_int_request_t &e = elements[sent[k]];
            const uint code = kelvra_add_int_slice_sel(sdal, addr, (int)e.interrupt) & 0xFFFF;
            kelvra_sbus(sdal, addr, 3, 1, code << 16 | (e.param & 0xFFFF), 0);
            // values is indexed by position in the batch, not by element; sent[k] leads back to
            // the element. With elements 0 and 2 sent, values[1] belongs to element 2.
            values[k] = kelvra_sbus(sdal, addr, 4, 2, 0, k + 1 < sent.size() ? 2 : 3);
        }
        // An empty batch has no replies to parse; it leaves pending false and ends the loop below.
        if (!sent.empty() && !ParseQueuedReplies(sdal, (int)sent.size(), values.data()))
            return;
        bool pending = false;
        for (size_t k = 0; k < sent.size(); k++) {
            elements[sent[k]].ret = values[k];
            pending = pending || (values[k] & 0x30000);
        }
        if (!pending)
            return;
        SDAL_LOG(sdal, SDAL_DEBUG6, "Array operation timeout retry; count = %d\n", attempt);
    }
    RunningFlag(sdal, addr) = 0;
    SDAL_FAIL(sdal, "SBus %s, Interrupt array action timed out after %d loops.\n", sdal_addr_to_str(addr),
              sdal->scpu_int_timeout);
}

void ParallelLog(Sdal_t *sdal, bool core, int code, int data, int result, uint first, int loops)
{
    const char *word = result < 0 ? "error" : result ? "all same" : "some differences";
    if (core)
        SDAL_LOG(sdal, SDAL_DEBUG5, "parallel_int(0x%x, 0x%x) -> 0x%x (%s); int_ret = 0x%x; loops=%d\n", code, data,
                 (uint)result, word, first, loops);
    else
        SDAL_LOG(sdal, SDAL_DEBUG5, "int: 0x%02x, 0x%04x -> 0x%x (%s); int_ret = 0x%x; loops=%d\n", code, data,
                 (uint)result, word, first, loops);
}

} // namespace

extern "C" {

uint kelvra_add_int_slice_sel(Sdal_t *sdal, uint addr, int int_code)
{
    uint code = (uint)int_code;
    if (CachedType(sdal, addr) != 22)
        return code;
    // Address bits 16 to 19 choose the slice bits: 1 to 3 give 8, 16 and 24, 9 to 15 give 1 to 7,
    // and 0 or 4 to 8 leave the code unchanged.
    const uint field = (addr >> 16) & 0xF;
    uint slice = 0;
    if (field >= 1 && field <= 3)
        slice = field * 8;
    else if (field >= 9)
        slice = field - 8;
    if (slice == 0)
        return code;
    // Codes with bits 14 and 15 clear take the slice from bit 8 up: code 0x3C with field 2 has
    // slice 16 and becomes 0x103C. The sum is an addition, so adding the slice twice would give a
    // wrong code.
    if (!(code & 0xC000))
        return code + (slice << 8);
    // Codes using bit 14 or 15 have less room: slice 16 adds 0x1000, others add their low three
    // bits at bit 10. Code 0x8001 with field 11 has slice 3 and becomes 0x8C01; slices 8 and 24
    // add nothing.
    return code + (slice == 16 ? 0x1000 : (slice & 7) << 10);
}

// Checks that the processors behind the address run, then picks the road: one SDRA command, the
// SerDes method or the SBus master method. A result of 0 can be a real answer or a refusal, so
// callers that must tell them apart also look at the return code and the running flag.
uint kelvra_scpu_int(Sdal_t *sdal, uint addr, int int_code, int int_data)
{
    bool refused = false;
    ForEachDevice(sdal, addr, [&](uint device) {
        const uint type = CachedType(sdal, device);
        if (!IsScpuType(type))
            return true;
        // A reference into the cache: a successful probe is remembered, and later interrupts skip
        // it. A flag of 0 is probed again on each call.
        unsigned char &flag = RunningFlag(sdal, device);
        if (!flag)
            flag = kelvra_scpu_running(sdal, device) ? 1 : 0;
        if (flag)
            return true;
        SDAL_LOG(sdal, SDAL_DEBUG1, "SBus %s, Interrupt 0x%02x,0x%04x not executed because SCPU not running.\n",
                 sdal_addr_to_str(device), int_code, int_data);
        // One stopped processor refuses the interrupt for the whole broadcast, before anything has
        // been sent. This is logged and not reported as a failure.
        refused = true;
        return false;
    });
    if (refused)
        return 0;
    if (sdal->capabilities & 2)
        return SdraInt(sdal, addr, int_code, int_data);
    const uint type = CachedType(sdal, addr);
    if (!ProcessSupported(sdal, addr)) {
        SDAL_FAIL(sdal, "SBus %s, IP type 0x%x, in process %s, is not supported.\n", sdal_addr_to_str(addr), type,
                  sdal_process_id_to_str((int)ChipProcess(sdal, addr)));
        return 0;
    }
    if (IsSerdesType(type) || type == 255)
        return kelvra_serdes_scpu_int(sdal, addr, int_code, int_data);
    if (type == 3)
        return MasterInt(sdal, addr, int_code, int_data);
    return 0;
}

uint kelvra_serdes_scpu_int(Sdal_t *sdal, uint addr, int int_code, int int_data)
{
    const uint type = CachedType(sdal, addr);
    if (!IsSerdesType(type) && type != 255) {
        ReportType(sdal, addr, type, __func__, __LINE__);
        return 0;
    }
    const uint code = kelvra_add_int_slice_sel(sdal, addr, int_code);
    if (!sdal->serdes_int_fn)
        return 0;
    // The slice is already in the code, so the address is passed on without its upper bits and the
    // registered function must not add the slice again.
    const int result = sdal->serdes_int_fn(sdal, addr & 0xFFFF, (int)code, int_data & 0xFFFF);
    if (sdal->debug > 6)
        SDAL_LOG(sdal, SDAL_DEBUG7, "SBus %s, int: 0x%02x 0x%04x -> 0x%04x.\n", sdal_addr_to_str(addr), code,
                 (uint)int_data & 0xFFFF, (uint)result);
    return (uint)result & 0xFFFF;
}

int kelvra_serdes_scpu_int_sbus_fn(Sdal_t *sdal, uint addr, int int_code, int int_data)
{
    // One write starts the interrupt on all addressed lanes; the loop below then collects the
    // status from each lane on its own.
    kelvra_sbus_wr(sdal, addr, 3, ((uint)int_code & 0xFFFF) << 16 | ((uint)int_data & 0xFFFF));
    const bool broadcast = sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 0) != 0;
    bool answered = false, stop = false;
    uint previous = 0, last = 0, result = 0;
    ForEachDevice(sdal, addr, [&](uint device) {
        const uint type = CachedType(sdal, device);
        if (broadcast && !BroadcastCovers(addr, type))
            return true;
        // Type 255 is accepted only with scpu_int_only set. A refused device is reported and
        // skipped, and the remaining ones are still polled.
        if (!IsSerdesType(type) && !(type == 255 && sdal->scpu_int_only)) {
            ReportType(sdal, device, type, __func__, __LINE__);
            return true;
        }
        uint status = 0;
        int loops = 0;
        while (loops < sdal->scpu_int_timeout) {
            status = kelvra_sbus_rd(sdal, device, 4);
            loops++;
            if (!(status & 0x30000))
                break;
        }
        const bool done = !(status & 0x30000);
        // Broadcast answers must be identical, as only one can be returned. The first difference
        // ends the walk with a result of 0.
        if (done && answered && status != previous) {
            SDAL_FAIL(sdal,
                      "Broadcast interrupt failed because not all SerDes responded with the same answer. Previous "
                      "answers: %04x. Current answer from SBus address %s: %04x.\n",
                      previous, sdal_addr_to_str(device), status);
            result = 0;
            stop = true;
            return false;
        }
        if (sdal->debug > 7)
            SDAL_LOG(sdal, SDAL_DEBUG8, "Interrupt: %04x %04x took %4d loops to complete.\n", (uint)int_code,
                     (uint)int_data, loops);
        if (!done) {
            RunningFlag(sdal, device) = 0;
            SDAL_FAIL(sdal, "Interrupt 0x%02x,0x%04x timed out after %d loops on SBus address %s -> 0x%x (%s).\n",
                      int_code, int_data, sdal->scpu_int_timeout, sdal_addr_to_str(device), status, PendingText(status));
            // The raw status is returned, so its pending bits tell the caller that this is not an
            // answer.
            result = status;
            stop = true;
            return false;
        }
        answered = true;
        previous = last = status;
        return true;
    });
    if (stop)
        return (int)result;
    // On these early PROCESS_F revisions the result is a fresh read from the given address itself,
    // not the last status seen in the loop.
    if (ChipProcess(sdal, addr) == PROCESS_F && !sdal->scpu_int_only && sdal_get_lsb_rev(sdal, addr) <= 2)
        return (int)kelvra_sbus_rd(sdal, addr, 4);
    return (int)last;
}

int kelvra_scpu_int_check(Sdal_t *sdal, const char *caller, int line, uint addr, int int_code, int int_data)
{
    const uint result = kelvra_scpu_int(sdal, addr, int_code, int_data);
    // Only the low byte is compared: for code 0x3C both 0x3C and 0x013C pass.
    if ((result & 0xFF) == ((uint)int_code & 0xFF))
        return 1;
    // caller and line are handed on so that the message names the place of the check and not this
    // function.
    sdal_fail(sdal, caller, line, "scpu_int returned incorrect value. SBus %s, scpu_int(0x%x, 0x%x) returned 0x%x\n",
              sdal_addr_to_str(addr), (uint)int_code, (uint)int_data, result);
    return 0;
}

int kelvra_scpu_broadcast_int(Sdal_t *sdal, int int_code, int int_data, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    const int result = BroadcastInt(sdal, 0, false, int_code, int_data, count, ap);
    va_end(ap);
    return result;
}

int kelvra_scpu_broadcast_int_w_mask(Sdal_t *sdal, uint mask, int int_code, int int_data, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    const int result = BroadcastInt(sdal, mask, true, int_code, int_data, count, ap);
    va_end(ap);
    return result;
}

int kelvra_scpu_int_array(Sdal_t *sdal, uint addr, int count, Kelvra_scpu_int_request_t *elements)
{
    // Kept so that only failures raised during this call lead to -1.
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, num_elements = %d\n", sdal_addr_to_str(addr), count);
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F) ||
        !sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 4, 3u, 1u, 21u, 22u))
        return -1;
    unsigned char &flag = RunningFlag(sdal, addr);
    if (!flag)
        flag = kelvra_scpu_running(sdal, addr) ? 1 : 0;
    if (!flag) {
        SDAL_FAIL(sdal, "Interrupt array not executed because SCPU not running on SBus address %s.\n",
                  sdal_addr_to_str(addr));
        return -1;
    }
    // The batch must fit the command buffer. It also uses the SerDes registers 3 and 4, so an SBus
    // master takes the one-by-one form.
    if (UsesSdra(sdal) && count <= sdal->max_cmds_buffered && CachedType(sdal, addr) != 3) {
        ArrayBatched(sdal, addr, count, elements);
    } else {
        SDAL_LOG(sdal, SDAL_DEBUG5, "num_elements = %d\n", count);
        for (int i = 0; i < count; i++) {
            elements[i].ret = 0;
            if (elements[i].flags & 2)
                continue; // sent only in repeated attempts, and this form makes one
            const int at = sdal->return_code;
            elements[i].ret = kelvra_scpu_int(sdal, addr, (int)elements[i].interrupt, (int)elements[i].param);
            // Stops at the first failure; the elements after it are not sent and keep the ret the
            // caller left there.
            if (sdal->return_code != at)
                break;
        }
    }
    return sdal->return_code == before ? 0 : -1;
}

int kelvra_parallel_serdes_int(Sdal_t *sdal, Kelvra_addr_t *list, int int_code, int int_data)
{
    if (!sdal->parallel_serdes_int_fn) {
        SDAL_FAIL(sdal, "No parallel_serdes_int_fn registered.\n");
        return -1;
    }
    return sdal->parallel_serdes_int_fn(sdal, list, int_code, int_data);
}

int kelvra_parallel_serdes_int_check(Sdal_t *sdal, const char *caller, int line, Kelvra_addr_t *list, int int_code,
                                     int int_data)
{
    const int result = kelvra_parallel_serdes_int(sdal, list, int_code, int_data);
    // Looking at the first result is enough, because a return of 1 means that the others equal it.
    const uint first = list ? list->results : 0;
    if (result == 1 && (first & 0xFF) == ((uint)int_code & 0xFF)) {
        if (sdal->debug > 6)
            SDAL_LOG(sdal, SDAL_DEBUG7, "parallel_int: 0x%02x 0x%04x -> 0x%04x.\n", (uint)int_code, (uint)int_data,
                     first);
        return 1;
    }
    sdal_fail(sdal, caller, line, "%s(0x%x, 0x%x) returning incorrect value: %d (0x%x)\n",
              "kelvra_parallel_serdes_int_check", (uint)int_code, (uint)int_data, result, first);
    return 0;
}

int kelvra_parallel_serdes_int_sbus_fn(Sdal_t *sdal, Kelvra_addr_t *list, int int_code, int int_data)
{
    const int before = sdal->return_code;
    int count = 0;
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        // Preset to pending, so an element whose status is never read does not pass for an answer
        // of 0.
        r->results = 0x30000;
        count++;
    }
    // Starts the interrupt with one write per group. The status is read later from each element,
    // since the lanes of a group finish on their own.
    for (Kelvra_addr_t *r = list; r; r = kelvra_group_get_next(r)) {
        const uint group = kelvra_group_get_addr(r);
        const uint code = kelvra_add_int_slice_sel(sdal, group, int_code) & 0xFFFF;
        kelvra_sbus_wr(sdal, group, 3, code << 16 | ((uint)int_data & 0xFFFF));
        SDAL_LOG(sdal, SDAL_DEBUG5, "int_start(%s,0x%x,0x%x)\n", sdal_addr_to_str(group), (uint)int_code,
                 (uint)int_data);
    }
    bool same = true;
    int loops = 0;
    // Commands already waiting in the buffer count too: with 10 buffered and a limit of 16, a list
    // of 6 still fits and one of 7 is read singly.
    if (UsesSdra(sdal) && sdal->cmds_buffered + count <= sdal->max_cmds_buffered) {
        std::vector<uint> addrs, values((size_t)count);
        for (Kelvra_addr_t *r = list; r; r = r->next)
            addrs.push_back(kelvra_struct_to_addr(r) & 0xFFFF);
        bool pending = true;
        while (pending && loops < sdal->scpu_int_timeout && count > 0) {
            loops++;
            if (!QueuedStatusReads(sdal, addrs.data(), count, 4, values.data()))
                break;
            pending = false;
            int i = 0;
            for (Kelvra_addr_t *r = list; r; r = r->next, i++) {
                if (sdal->debug > 6)
                    SDAL_LOG(sdal, SDAL_DEBUG7, "sbus %04x 04 02 0x00000000 -> 0x%08x\n", addrs[(size_t)i],
                             values[(size_t)i]);
                // A finished status is cut to its 16-bit answer, while a pending one is kept whole
                // so that bits 16 and 17 stay visible in results.
                r->results = values[(size_t)i] & 0x30000 ? values[(size_t)i] : values[(size_t)i] & 0xFFFF;
                pending = pending || (values[(size_t)i] & 0x30000);
            }
        }
    } else {
        for (Kelvra_addr_t *r = list; r; r = r->next) {
            const uint addr = kelvra_struct_to_addr(r);
            // loops is not reset between elements, so the budget is shared by the whole list. If
            // the first of two lanes uses 900 of 1000 reads, 100 remain for the second.
            while (loops < sdal->scpu_int_timeout) {
                const uint status = kelvra_sbus_rd(sdal, addr, 4);
                loops++;
                r->results = status;
                if (!(status & 0x30000)) {
                    r->results = status & 0xFFFF;
                    break;
                }
            }
        }
    }
    for (Kelvra_addr_t *r = list; r; r = r->next)
        same = same && r->results == list->results;
    // A reported failure outranks the comparison. An empty list has nothing that differs and gives
    // 1.
    const int result = sdal->return_code != before ? -1 : same ? 1 : 0;
    ParallelLog(sdal, false, int_code, int_data, result, list ? list->results : 0, loops);
    return result;
}

int kelvra_parallel_core_serdes_int_sbus_fn(Sdal_t *sdal, Kelvra_addr_t *list, int int_code, int int_data)
{
    const int before = sdal->return_code;
    bool same = true;
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        // Each lane is started and awaited before the next, through the registered serdes_int_fn,
        // so the interrupts do not overlap and no running check is made.
        r->results = kelvra_serdes_scpu_int(sdal, kelvra_struct_to_addr(r), int_code, int_data);
        same = same && r->results == list->results;
    }
    const int result = sdal->return_code != before ? -1 : same ? 1 : 0;
    ParallelLog(sdal, true, int_code, int_data, result, list ? list->results : 0, 0);
    return result;
}

} // extern "C"
