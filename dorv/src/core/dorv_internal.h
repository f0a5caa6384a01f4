// Library-internal operations of the diagnostics library shared between its
// source files: the stop-word view, calls of test-table slots, and helpers of
// node opening.
#ifndef DORV_INTERNAL_H
#define DORV_INTERNAL_H

#include <atomic>

#include "dorv.h"

namespace dorv {

// The stop word is a plain u32 in every interface, but a caller's thread or
// the access layer's timer thread writes it while the test's thread reads it:
// the library only touches it through a relaxed atomic view.
inline u32 LoadStopWord(_DORV_EVENT *stop)
{
    return stop ? std::atomic_ref<u32>(*stop).load(std::memory_order_relaxed) : 0;
}
inline bool StopRequested(_DORV_EVENT *stop)
{
    return LoadStopWord(stop) == DORV_STOP_REQUESTED;
}
inline void StoreStopWord(_DORV_EVENT *stop, u32 value)
{
    if (stop)
        std::atomic_ref<u32>(*stop).store(value, std::memory_order_relaxed);
}

// Calls a slot of the node's test table with its own type; 0xC86A0003 when
// the family left it empty. The node must not be null.
template <auto Slot, typename... Args> inline STATUS_CODE CallSlot(_ADAPTER_NODE *node, Args... args)
{
    const auto operation = node->TestTable.*Slot;
    return operation ? operation(node, args...) : ZEL_NOT_IMPLEMENTED;
}

// The pattern of a pattern-test round: 0x5A5A5A5A, 0xA5A5A5A5, a fresh
// random pattern, 0, 0xFFFFFFFF, and again.
u32 PatternForRound(u32 round);

} // namespace dorv

#define DORV_CALL_SLOT(node, name, ...) dorv::CallSlot<&_DORV_TEST_TABLE::name>((node)__VA_OPT__(, ) __VA_ARGS__)

// Reshuffles the node's random table; with reset it first refills it with
// 0 to 255.
void _DorvShuffleRandomTable(_ADAPTER_NODE *node, u8 reset);

// The record the preconfigured loopback tests run with (a family's own
// preconfigured tests start from it too).
_DORV_TXRX_PARAMETERS _DorvDefaultLoopbackParameters();

// The public loopback test a family's preconfigured run uses for its PHY
// flag: with flag 1 PHY loopback on copper, else transceiver loopback;
// otherwise MAC loopback. The choice is printed.
using DorvPublicLoopback = STATUS_CODE (*)(_ADAPTER_NODE *, LINK_SETTINGS *, u16, u8 *, _DORV_EVENT *,
                                           _DORV_TXRX_PARAMETERS);
DorvPublicLoopback _DorvLoopbackForPhyFlag(_ADAPTER_NODE *node, u8 phy_flag);

// A family's preconfigured loopback test around its own loopback run: the
// adapter's link settings saved, the segmentation test (tso) or the run with
// the PHY flag, its status printed, then the saved link settings back without
// loopback or reset delay and the adapter stopped.
using DorvPreconfiguredRun = STATUS_CODE (*)(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop);
STATUS_CODE _DorvRunPreconfiguredLoopback(_ADAPTER_NODE *node, u8 phy_flag, u8 tso, _DORV_EVENT *stop,
                                          DorvPreconfiguredRun run);

// A family's loopback test in one mode: statistics cleared and the adapter
// started, the mode set in the caller's link settings (or the adapter's own
// when there are none), the family's loop run, then the link reset without
// loopback and the adapter stopped. The loop's status is the answer.
using DorvFamilyLoop = STATUS_CODE (*)(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, LINK_SETTINGS *, u16, u8 *,
                                       _DORV_EVENT *);
STATUS_CODE _DorvRunLoopbackInMode(DorvFamilyLoop loop, _ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p,
                                   LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop, u32 mode);

// The lock-step rounds of a family's loopback engine with both units on,
// 5 ms left after them and the units off again; a run that passed without a
// packet sent prints the family's line and answers 0xC86B701C.
#define DORV_ZERO_PACKETS_SENT 0xC86B701Cu
STATUS_CODE _DorvRunLockStepOverUnits(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u16 data_length, u8 *data,
                                      _DORV_EVENT *stop, const char *zero_line);

// The four lines of a family's restarting lock-step loop.
struct DORV_RESTART_LINES {
    const char *zero_packets; // a pass without a packet sent
    const char *hw_errors;    // the hardware errors passed the threshold
    const char *resetting;    // "%d": the packets sent so far
    const char *too_many;     // the restarts passed the limit
};
// The restart limit of a loop of `packets_to_send` (low 32 bits): 3 below
// 20000, else one per 5000 packets.
u32 _DorvLoopbackRestartLimit(u64 packets_to_send);
// A family engine's lock-step rounds to `destination` over a link already
// set up by `settings`: a lost packet restarts the adapter for the test and
// goes on from the packets that came back, while the rounds make progress,
// the hardware errors stay within the threshold and the restarts within the
// limit. Any way out other than a round's own answer is 0xC86B7014; a pass
// without a packet sent is 0xC86B701C.
STATUS_CODE _DorvRunRestartingLockStep(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                                       u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop,
                                       const DORV_RESTART_LINES &lines);

// Defines a family's loopback test in one fixed mode (the signature of the
// test table's loopback slots) over the family's test in a given mode.
#define DORV_LOOPBACK_IN_MODE(name, test, mode)                                                                      \
    STATUS_CODE name(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, u16 data_length,      \
                     u8 *data, _DORV_EVENT *stop)                                                                      \
    {                                                                                                                  \
        return test(node, p, settings, data_length, data, stop, mode);                                                 \
    }

// One speed of a family's external loopback test: the speed in Mb/s for the
// texts, the plug's link settings (loopback mode 4), the record of the
// lock-step runs and how the family enables its units.
#define DORV_EXTERNAL_LOOPBACK_FAILED 0xC86B7017u
#define DORV_EXTERNAL_LOOPBACK_STOPPED 0x486B6004u
struct DORV_EXTERNAL_SPEED {
    u32 mbps;
    const LINK_SETTINGS *plug;
    _DORV_TXRX_PARAMETERS *parameters;
    void (*enable_units)(_ADAPTER_NODE *node);
    const u8 *destination = nullptr; // null: the node's own address
};
// The record of one external loopback speed: `packets` fixed 1008-byte
// frames each way, each transmit confirmed and each packet checked, the
// statistics cleared first.
_DORV_TXRX_PARAMETERS _DorvExternalLoopbackParameters(u32 packets);
// The plug's link settings: autonegotiation on, loopback mode 4 and the
// forced speed given.
LINK_SETTINGS _DorvExternalLoopbackPlug(u32 forced_speed);
// Up to five attempts (another after no link or a lost packet), then
// 0xC86B7017 for a run without verified packets; the saved link settings
// come back with loopback off and the adapter stops; a stop appends the
// cancel text and answers 0x486B6004, a failure appends its text.
// Appends one line of an external loopback test (its speed in the format,
// at most 80 characters) to the caller's message buffer.
void _DorvAppendLoopbackMessage(char *message, const char *format, u32 mbps);
// The end of one speed of an external loopback test: a stop appends the
// cancel text and answers 0x486B6004; a failed status appends its text and
// is answered; success is answered as it is.
STATUS_CODE _DorvEndExternalLoopbackSpeed(char *message, u32 mbps, STATUS_CODE status, _DORV_EVENT *stop);
STATUS_CODE _DorvRunExternalLoopbackSpeed(_ADAPTER_NODE *node, const DORV_EXTERNAL_SPEED &speed, char *message,
                                          _DORV_EVENT *stop);

// Frees the node's MSI-X vector entries and both interrupt-test DMA pages
// (while its handle is still open) and clears their fields.
void _DorvFreeInterruptResources(_ADAPTER_NODE *node);

#endif
