// The VF_OPERATIONS_TABLE and its calls: null and unknown handles, empty
// slots, the virtual-function record the open sets up, calls on a
// virtual-function handle reaching its physical function's table with their
// arguments, the external-PHY page write's fall-back, and the slots' types:
// what a slot takes and what it refuses.
#include <string.h>

#include <vector>

#include "generic_family.h"
#include "vf_slot_signatures.h"

namespace zkt::test {
namespace {

struct Seen {
    static inline std::vector<std::vector<u64>> calls; // slot, handle, arguments
};

template <u32 Slot, typename... Args> STATUS_CODE Recorder(void *handle, Args... args)
{
    Seen::calls.push_back({Slot, (u64)(uintptr_t)handle, (u64)args...});
    return ZEL_SUCCESS;
}

template <u32 Slot, typename... Args> STATUS_CODE RecorderWithPointers(void *handle, Args... args)
{
    Seen::calls.push_back({Slot, (u64)(uintptr_t)handle, (u64)(uintptr_t)args...});
    return ZEL_SUCCESS;
}

// A slot of the second table stores an operation of exactly its own type: a
// parameter of another pointer type, one more or less, or another result is
// a call through a mismatched function type, refused when the filler is
// compiled.
template <u32 Slot, typename Function>
concept VfSlotStores = requires(VF_OPERATIONS_TABLE *table, Function function) {
    zel::core::SetVfSlot<Slot>(table, function);
};
using Reset = STATUS_CODE (*)(VF_HANDLE, u32);
static_assert(VfSlotStores<ZEL_VF_SLOT_RESET, Reset>);
static_assert(!VfSlotStores<ZEL_VF_SLOT_RESET, STATUS_CODE (*)(VF_HANDLE)>);
static_assert(!VfSlotStores<ZEL_VF_SLOT_RESET, STATUS_CODE (*)(VF_HANDLE, u16)>);
static_assert(!VfSlotStores<ZEL_VF_SLOT_RESET, u8 (*)(VF_HANDLE, u32)>);
static_assert(!VfSlotStores<ZEL_VF_SLOT_FREE_TX_RESOURCES_PER_QUEUE, STATUS_CODE (*)(VF_HANDLE, u32, u32)>);
static_assert(VfSlotStores<ZEL_VF_SLOT_PRESERVE_FEATURE_CONFIG, STATUS_CODE (*)(ADAPTER_HANDLE, void *, u32)>);
static_assert(!VfSlotStores<ZEL_VF_SLOT_PRESERVE_FEATURE_CONFIG, STATUS_CODE (*)(ADAPTER_HANDLE, u16 *, u32)>);
// The original E-Track offset takes no handle.
static_assert(VfSlotStores<ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET, STATUS_CODE (*)(u32 *)>);
static_assert(!VfSlotStores<ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET, STATUS_CODE (*)(ADAPTER_HANDLE, u32 *)>);
// No slot past the table.
static_assert(!VfSlotStores<ZEL_VF_OPERATIONS_SLOTS, Reset>);

class VfCallsTest : public GenericFamilyTest {
protected:
    void SetUp() override
    {
        GenericFamilyTest::SetUp();
        handle_ = Open(Gigabit());
        ASSERT_NE(handle_, nullptr);
        table_ = GenericFamily::Adapter(handle_)->VfOperations;
        ASSERT_NE(table_, nullptr);
        Seen::calls.clear();
    }
    template <u32 Slot, typename F> void Fill(F function) { zel::core::SetVfSlot<Slot>(table_, function); }

    ADAPTER_HANDLE handle_ = nullptr;
    VF_OPERATIONS_TABLE *table_ = nullptr;
};

TEST_F(VfCallsTest, NullVirtualFunctionHandlesTouchNoTable)
{
    u8 message[4] = {};
    u16 length = 0;
    u32 size = 0;
    const STATUS_CODE answers[] = {
        _ZelVfReleaseAdapter(nullptr), _ZelVfInitializeAdminQ(nullptr), _ZelVfShutdownAdminQ(nullptr),
        _ZelVfSendAdminQCmd(nullptr, message, message, 4), _ZelVfClearSendAdminQ(nullptr),
        _ZelVfReceiveAdminQCmd(nullptr, message, message, &size), _ZelVfReset(nullptr, 0),
        _ZelVfGetCurrentTxQueue(nullptr), _ZelVfGetCurrentRxQueue(nullptr), _ZelVfEnableQueue(nullptr, 0, 0),
        _ZelVfDisableQueue(nullptr, 0, 0), _ZelVfAllocateTransmitResources(nullptr, 1, 0),
        _ZelVfAllocateTransmitResourcesPerQueue(nullptr, 0, 1, 0), _ZelVfAllocateReceiveResources(nullptr, 1, 0),
        _ZelVfAllocateReceiveResourcesPerQueue(nullptr, 0, 1, 0), _ZelVfFreeTransmitResources(nullptr),
        _ZelVfFreeTransmitResourcesPerQueue(nullptr, 0), _ZelVfFreeReceiveResources(nullptr),
        _ZelVfFreeReceiveResourcesPerQueue(nullptr, 0), _ZelVfSendMessageToPf(nullptr, message, 4),
        _ZelVfReceiveMessageFromPf(nullptr, message, &length),
    };
    for (STATUS_CODE answer : answers)
        EXPECT_EQ(answer, ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_TRUE(Seen::calls.empty());
}

TEST_F(VfCallsTest, OpeningAVirtualFunctionNeedsTheFamilysSlot)
{
    VF_HANDLE vf = nullptr;
    EXPECT_EQ(_ZelVfInitializeAdapter(handle_, 1, &vf, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(vf, nullptr);
    EXPECT_EQ(_ZelVfInitializeAdapter(nullptr, 1, &vf, 0), ZEL_INVALID_ADAPTER_HANDLE);

    // The family's open sees the record already in place: no context yet,
    // the physical function's handle second.
    static ADAPTER_HANDLE seen_parent;
    Fill<ZEL_VF_SLOT_INITIALIZE_ADAPTER>(+[](ADAPTER_HANDLE, u32 number, VF_HANDLE *out, u32 flags) {
        auto *record = static_cast<ZEL_VF_HANDLE_RECORD *>(*out);
        seen_parent = record->PhysicalFunction;
        record->Context = reinterpret_cast<void *>((uintptr_t)(number * 0x100 + flags));
        return ZEL_SUCCESS;
    });
    ASSERT_EQ(_ZelVfInitializeAdapter(handle_, 2, &vf, 5), ZEL_SUCCESS);
    ASSERT_NE(vf, nullptr);
    EXPECT_EQ(seen_parent, handle_);
    EXPECT_EQ(static_cast<ZEL_VF_HANDLE_RECORD *>(vf)->Context, reinterpret_cast<void *>(0x205));

    // Calls on the virtual function reach the physical function's table.
    EXPECT_EQ(_ZelVfReset(vf, 0), ZEL_NOT_IMPLEMENTED);
    Fill<ZEL_VF_SLOT_RESET>(&Recorder<ZEL_VF_SLOT_RESET, u32>);
    Fill<ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES_PER_QUEUE>(&Recorder<ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES_PER_QUEUE, u32, u32, u32>);
    Fill<ZEL_VF_SLOT_SEND_MESSAGE_TO_PF>(&RecorderWithPointers<ZEL_VF_SLOT_SEND_MESSAGE_TO_PF, void *, u16>);
    Fill<ZEL_VF_SLOT_RELEASE_ADAPTER>(+[](VF_HANDLE vf_handle) {
        ZelFreeMemory(vf_handle);
        return ZEL_SUCCESS;
    });
    u8 message[8] = {};
    EXPECT_EQ(_ZelVfReset(vf, 7), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVfAllocateTransmitResourcesPerQueue(vf, 3, 256, 1), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVfSendMessageToPf(vf, message, 8), ZEL_SUCCESS);
    ASSERT_EQ(Seen::calls.size(), 3u);
    EXPECT_EQ(Seen::calls[0], (std::vector<u64>{ZEL_VF_SLOT_RESET, (u64)(uintptr_t)vf, 7}));
    EXPECT_EQ(Seen::calls[1], (std::vector<u64>{ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES_PER_QUEUE, (u64)(uintptr_t)vf, 3, 256, 1}));
    EXPECT_EQ(Seen::calls[2], (std::vector<u64>{ZEL_VF_SLOT_SEND_MESSAGE_TO_PF, (u64)(uintptr_t)vf, (u64)(uintptr_t)message, 8}));
    EXPECT_EQ(_ZelVfSendMessageToPf(vf, nullptr, 8), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelVfReleaseAdapter(vf), ZEL_SUCCESS);
}

TEST_F(VfCallsTest, AFailedOpenGivesTheRecordBack)
{
    Fill<ZEL_VF_SLOT_INITIALIZE_ADAPTER>(+[](ADAPTER_HANDLE, u32, VF_HANDLE *, u32) { return ZEL_HARDWARE_FAILURE; });
    VF_HANDLE vf = nullptr;
    EXPECT_EQ(_ZelVfInitializeAdapter(handle_, 0, &vf, 0), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(vf, nullptr); // freed; the leak checker of the sanitizer build sees any left
}

TEST_F(VfCallsTest, PhysicalFunctionCallsCheckTheirHandle)
{
    u8 message[4] = {};
    u16 length = 0;
    EXPECT_EQ(_ZelEnableQueue(handle_, 0, 1, nullptr), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelEnableQueue(nullptr, 0, 1, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    int not_open = 0;
    EXPECT_EQ(_ZelVfSendMessageToVf(&not_open, 1, message, 4), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelVfSendMessageToVf(handle_, 1, nullptr, 4), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelVfSendMessageToVf(handle_, 1, message, 4), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelVfReceiveMessageFromVf(handle_, message, &length), ZEL_NOT_IMPLEMENTED);

    Fill<ZEL_VF_SLOT_DISABLE_QUEUE>(&RecorderWithPointers<ZEL_VF_SLOT_DISABLE_QUEUE, u32, u32, void *>);
    Fill<ZEL_VF_SLOT_SEND_MESSAGE_TO_VF>(&RecorderWithPointers<ZEL_VF_SLOT_SEND_MESSAGE_TO_VF, u32, void *, u16>);
    EXPECT_EQ(_ZelDisableQueue(handle_, 2, 1, message), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVfSendMessageToVf(handle_, 3, message, 4), ZEL_SUCCESS);
    ASSERT_EQ(Seen::calls.size(), 2u);
    EXPECT_EQ(Seen::calls[0], (std::vector<u64>{ZEL_VF_SLOT_DISABLE_QUEUE, (u64)(uintptr_t)handle_, 2, 1,
                                                (u64)(uintptr_t)message}));
    EXPECT_EQ(Seen::calls[1], (std::vector<u64>{ZEL_VF_SLOT_SEND_MESSAGE_TO_VF, (u64)(uintptr_t)handle_, 3,
                                                (u64)(uintptr_t)message, 4}));
}

TEST_F(VfCallsTest, ExternalPhyPageWriteFallsBackToTheGenericWrite)
{
    u8 page[16] = {};
    // The generic write is there without anything installing it: it tries
    // this adapter's PHY flash, which is not "not implemented".
    EXPECT_NE(_ZelNeridaWritePhyFlashPage(handle_, page, 1, 16, 0), ZEL_NOT_IMPLEMENTED);
    static u32 generic_pages;
    generic_pages = 0;
    zel::generic::SetPhyFlashPageWriter([](ADAPTER_HANDLE, u8 *, u32 number, u32) {
        generic_pages += number;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(_ZelNeridaWritePhyFlashPage(handle_, page, 2, 16, 0), ZEL_SUCCESS);
    EXPECT_EQ(generic_pages, 2u);
    // The family's slot answers first unless it has no answer.
    static STATUS_CODE family_answer;
    Fill<ZEL_VF_SLOT_WRITE_PHY_FLASH_PAGE>(+[](ADAPTER_HANDLE, u8 *, u32, u32, u32) { return family_answer; });
    family_answer = ZEL_HARDWARE_FAILURE;
    EXPECT_EQ(_ZelNeridaWritePhyFlashPage(handle_, page, 3, 16, 0), ZEL_HARDWARE_FAILURE);
    family_answer = ZEL_NOT_IMPLEMENTED;
    EXPECT_EQ(_ZelNeridaWritePhyFlashPage(handle_, page, 3, 16, 0), ZEL_SUCCESS);
    EXPECT_EQ(generic_pages, 5u);
    zel::generic::SetPhyFlashPageWriter(nullptr);
    EXPECT_EQ(_ZelNeridaWritePhyFlashPage(nullptr, page, 3, 16, 0), ZEL_INVALID_ADAPTER_HANDLE);
}

} // namespace
} // namespace zkt::test
