// The 100-megabit command unit and rings on the simulated controller: start
// and stop, the free-block count, the configure byte map, frames through MAC
// loopback and out to the cable (read back by tshark), the cut oversized
// frame, the reserve kept for non-transmit blocks, receive-unit recovery
// after running out of RFDs, the counter dump and the packet loader.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kzq7x_test_support.h"
#include "sim/core/heap_shortage.h"
#include "sim/core/operation_faults.h"
#include "tests/support/program_output.h"
#include "tests/support/test_paths.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::test::Kzq7xHostTest;

class Kzq7xTraffic : public Kzq7xHostTest {
protected:
    // Opened for traffic and started.
    void OpenStarted(u8 device)
    {
        ASSERT_EQ(Open(device, 0x80000000), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    }
    // Opened without the default rings, given 16 command blocks and 3 RFDs,
    // started and in MAC loopback.
    void OpenLoopedWithThreeRfds()
    {
        ASSERT_EQ(Open(0, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelAllocateTransmitResources(handle_, 16, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelAllocateReceiveResources(handle_, 3, 0), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        MacLoopback();
    }
    void MacLoopback()
    {
        LINK_SETTINGS settings = adapter().LinkSettings;
        settings.LoopbackMode = 1;
        EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_SUCCESS);
        ASSERT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
    }
    static std::vector<u8> Frame(u32 length, u8 seed)
    {
        std::vector<u8> frame(length);
        for (u32 i = 0; i < length; i++)
            frame[i] = (u8)(seed + i * 7);
        return frame;
    }
    std::vector<u8> Block(const KZQ7X_CB_NODE *node)
    {
        std::vector<u8> image(KZQ7X_CB_BYTES);
        ZelKtoUMemcpy(image.data(), node->Block, KZQ7X_CB_BYTES);
        return image;
    }
    static u16 Word(const std::vector<u8> &image, u32 at) { return (u16)(image[at] | image[at + 1] << 8); }
};

// A block or frame count whose node list would not fit a block size must
// not wrap to a short list that the linking then runs past: the allocation
// fails and no ring is kept.
TEST_F(Kzq7xTraffic, CountsBeyondAnyBlockSizeFailWithNoRing)
{
    ASSERT_EQ(Open(0, 0), ZEL_SUCCESS);
    const u32 blocks = (u32)((1ull << 32) / sizeof(KZQ7X_CB_NODE) + 1);
    const u32 frames = (u32)((1ull << 32) / sizeof(KZQ7X_RFD_NODE) + 1);
    EXPECT_EQ(ZelAllocateTransmitResources(handle_, blocks, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
    EXPECT_EQ(ZelAllocateReceiveResources(handle_, frames, 0), ZEL_RESOURCE_ALLOCATION_FAILED);
    ASSERT_EQ(ZelAllocateTransmitResources(handle_, 16, 0), ZEL_SUCCESS) << "a fitting count still gets its ring";
}

TEST_F(Kzq7xTraffic, StartUsesOneBlockAndASecondStartSendsNothing)
{
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    u32 free_blocks = 0;
    EXPECT_EQ(ZelGetTransmitResourceCount(handle_, &free_blocks), ZEL_SUCCESS);
    EXPECT_EQ(free_blocks, 63u);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetTransmitResourceCount(handle_, &free_blocks), ZEL_SUCCESS);
    EXPECT_EQ(free_blocks, 62u);
    // The start-up no-operation, the address setup and the configure block,
    // each sent with the suspend bit.
    const std::vector<u16> expected = {0x4000, 0x4001, 0x4002};
    EXPECT_EQ(Model(0).block_commands(), expected);
    EXPECT_EQ(Model(0).configure_bytes()[0], 0x18);
    const size_t commands = Model(0).commands().size();
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).commands().size(), commands);
    // The newest block keeps the suspend bit, the one before lost it.
    EXPECT_EQ(Word(Block(data().CbToSend->Prev), 2) & 0x4000, 0x4000);
    EXPECT_EQ(Word(Block(data().CbToSend->Prev->Prev), 2) & 0x4000, 0);
    // Stopping sends the end-of-list block with the suspend bit: 0xC000.
    EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).block_commands().back(), 0xC000);
    EXPECT_FALSE(data().CommandUnitRunning);
    u8 frame[60] = {};
    EXPECT_EQ(ZelTransmitData(handle_, frame, sizeof(frame), nullptr), 0xC86A2003u);
}

// A start whose block-sized images (the command blocks' scratch copies, the
// free-block count's) get no memory answers a failure, never success, and
// leaves the adapter stopped: the next start, without a stop between, runs
// again and sets the adapter up. (A failed start that left the adapter
// marked started would have that next start answer success at once for an
// adapter that was never configured.)
TEST_F(Kzq7xTraffic, AStartWithoutMemoryForItsBlocksAnswersTheFailure)
{
    for (u32 spared = 0; spared < 4; spared++) {
        SCOPED_TRACE(testing::Message() << "block-sized images let through: " << spared);
        ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
        {
            zkt::sim::HeapShortage shortage(KZQ7X_CB_BYTES, spared);
            const STATUS_CODE status = ZelStartAdapter(handle_);
            EXPECT_TRUE(status == ZEL_RESOURCE_ALLOCATION_FAILED || status == ZEL_RESOURCE_UNAVAILABLE) << status;
            EXPECT_GE(shortage.refused(), 1u);
        }
        EXPECT_FALSE(data().AdapterStarted) << "a failed start leaves the adapter stopped";
        const size_t blocks = Model(0).block_commands().size();
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        ASSERT_GT(Model(0).block_commands().size(), blocks) << "the next start runs again";
        EXPECT_EQ(Model(0).block_commands().back(), 0x4002) << "and ends with the configure block";
        EXPECT_EQ(Model(0).configure_bytes()[0], 0x18) << "configured";
        EXPECT_TRUE(data().AdapterStarted);
        Release();
    }
}

TEST_F(Kzq7xTraffic, ACommandByteThatNeverClearsTimesOut)
{
    OpenStarted(0);
    std::string error;
    ASSERT_TRUE(Model(0).Configure("command-busy", "yes", &error)) << error;
    // The first command is written; it never clears, so the next finds the
    // byte busy for all 100 attempts.
    EXPECT_EQ(_ZelKzq7xCsrIssueCommand(handle_, KZQ7X_CU_RESUME, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq7xCsrIssueCommand(handle_, KZQ7X_CU_RESUME, 0), ZEL_TIMEOUT_ERROR);
    u8 frame[60] = {};
    EXPECT_EQ(ZelTransmitData(handle_, frame, sizeof(frame), nullptr), ZEL_TIMEOUT_ERROR);
    ASSERT_TRUE(Model(0).Configure("command-busy", "no", &error)) << error;
}

// A command block runs when the controller gets the resume command; a
// command byte the OS layer could not write is the block's answer. (It was
// answered success, so a frame that never went out, or a configure the
// controller never took, passed for done.)
TEST_F(Kzq7xTraffic, ABlockWhoseCommandByteWasNotWrittenFails)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    struct Case {
        const char *what;
        STATUS_CODE (*run)(ADAPTER_HANDLE);
    };
    const Case cases[] = {
        {"transmit",
         [](ADAPTER_HANDLE handle) {
             u8 frame[60] = {};
             return ZelTransmitData(handle, frame, sizeof(frame), nullptr);
         }},
        {"configure",
         [](ADAPTER_HANDLE handle) {
             u8 map[32] = {};
             u32 size = sizeof(map);
             const STATUS_CODE read = ZelGetConfigurationByteMap(handle, map, &size);
             return read != ZEL_SUCCESS ? read : ZelSetConfigurationByteMap(handle, map, size);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenStarted(0);
        OperationFaults::Count();
        ASSERT_EQ(c.run(handle_), ZEL_SUCCESS);
        OperationFaults::Stop();
        // The command byte is the block's last register write.
        const u64 writes = OperationFaults::Counted(OperationKind::RegisterWrite);
        ASSERT_GE(writes, 1u);
        const size_t commands = Model(0).commands().size();
        OperationFaults::FailNth(writes, OperationKind::RegisterWrite);
        EXPECT_EQ(c.run(handle_), ZEL_OS_IO_FAILURE);
        OperationFaults::Stop();
        EXPECT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(Model(0).commands().size(), commands) << "the controller got no command";
        Release();
    }
}

TEST_F(Kzq7xTraffic, ConfigureMapAccessAndDefaults)
{
    struct Case {
        u8 device;
        u8 byte0;
    } cases[] = {{9, 0x16}, {0, 0x18}}; // MAC types 0x10007 and 0x10008
    for (const Case &c : cases) {
        OpenStarted(c.device);
        u32 size = 31;
        u8 map[32] = {};
        EXPECT_EQ(ZelGetConfigurationByteMap(handle_, map, &size), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(size, 32u);
        EXPECT_EQ(_ZelKzq7xGetConfigurationByteMap(handle_, nullptr, &size), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(_ZelKzq7xGetConfigurationByteMap(handle_, map, nullptr), ZEL_INVALID_PARAMETER);
        size = 0;
        EXPECT_EQ(_ZelKzq7xGetConfigurationByteMap(handle_, nullptr, &size), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(size, 32u);
        ASSERT_EQ(ZelGetConfigurationByteMap(handle_, map, &size), ZEL_SUCCESS);
        const u8 defaults[22] = {c.byte0, 0x08, 0, 0, 0, 0, 0x32, 0x07, 0x01, 0, 0x2B,
                                 0,       0x60, 0, 0xF2, 0x49, 0, 0x40, 0xF2, 0x80, 0x3F, 0x05};
        EXPECT_EQ(0, memcmp(map, defaults, sizeof(defaults)));
        // Writing the map sends a configure command with it.
        map[10] = 0xEB;
        map[16] = 0x21;
        ASSERT_EQ(ZelSetConfigurationByteMap(handle_, map, 32), ZEL_SUCCESS);
        EXPECT_EQ(Model(c.device).configure_bytes()[10], 0xEB);
        u32 pause = 0;
        EXPECT_EQ(ZelGetFlowControlPauseTime(handle_, &pause), ZEL_SUCCESS);
        EXPECT_EQ(pause, 0x21u);
        EXPECT_EQ(ZelSetFlowControlPauseTime(handle_, 0x1234), ZEL_SUCCESS);
        EXPECT_EQ(data().RequestedPauseLow, 0x34);
        EXPECT_EQ(data().RequestedPauseHigh, 0x12);
        Release();
    }
}

TEST_F(Kzq7xTraffic, MacLoopbackFrameComesBackByteIdentical)
{
    OpenStarted(0);
    MacLoopback();
    for (u32 length : {60u, 1514u}) {
        SCOPED_TRACE(length);
        const std::vector<u8> frame = Frame(length, (u8)length);
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, const_cast<u8 *>(frame.data()), length, 10, nullptr),
                  ZEL_SUCCESS);
        u32 pending = 0;
        EXPECT_EQ(ZelGetReceiveResourceCount(handle_, &pending), ZEL_SUCCESS);
        EXPECT_EQ(pending, 1u);
        std::vector<u8> received(2048, 0);
        u32 received_length = (u32)received.size();
        s32 end_of_frame = 0;
        ASSERT_EQ(ZelReceiveData(handle_, received.data(), &received_length, &end_of_frame), ZEL_SUCCESS);
        EXPECT_EQ(received_length, length);
        EXPECT_EQ(end_of_frame, 1);
        received.resize(received_length);
        EXPECT_EQ(received, frame);
        // The consumed RFD carries the end-of-list bit, its predecessor not.
        std::vector<u8> rfd(KZQ7X_RFD_BYTES);
        ZelKtoUMemcpy(rfd.data(), data().RxToProcess->Prev->Block, rfd.size());
        EXPECT_EQ(Word(rfd, 2), 0x8000);
        ZelKtoUMemcpy(rfd.data(), data().RxToProcess->Prev->Prev->Block, rfd.size());
        EXPECT_EQ(Word(rfd, 2), 0);
    }
    EXPECT_TRUE(Model(0).sent().empty());
    u32 length = 16;
    u8 buffer[16];
    EXPECT_EQ(ZelReceiveData(handle_, buffer, &length, nullptr), 0xC86A2023u);
    // Confirming with no polls gives up at once even though the frame went out.
    u8 frame[60] = {};
    EXPECT_EQ(_ZelKzq7xTransmitDataOnQueueAndConfirm(handle_, 0, frame, sizeof(frame), 0, nullptr), 0xC86A2024u);
}

// The module's queue-less forms work on the one queue: a frame one of them
// sends comes back through the other side's calls, and the counts are the
// public ones.
TEST_F(Kzq7xTraffic, QueueLessFormsServeTheOneQueue)
{
    OpenStarted(0);
    MacLoopback();
    for (bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed);
        std::vector<u8> frame = Frame(100, confirmed ? 3 : 4);
        const STATUS_CODE sent = confirmed ? _ZelKzq7xTransmitDataAndConfirm(handle_, frame.data(), 100, 10, nullptr)
                                           : _ZelKzq7xTransmitData(handle_, frame.data(), 100, nullptr);
        ASSERT_EQ(sent, ZEL_SUCCESS);
        u32 pending = 0, pending_public = 0;
        ASSERT_EQ(_ZelKzq7xGetReceivePacketsPending(handle_, &pending), ZEL_SUCCESS);
        ASSERT_EQ(ZelGetReceiveResourceCount(handle_, &pending_public), ZEL_SUCCESS);
        EXPECT_EQ(pending, 1u);
        EXPECT_EQ(pending_public, 1u);
        std::vector<u8> received(2048, 0);
        u32 length = (u32)received.size();
        s32 end_of_frame = 0;
        ASSERT_EQ(_ZelKzq7xReceiveData(handle_, received.data(), &length, &end_of_frame), ZEL_SUCCESS);
        received.resize(length);
        EXPECT_EQ(received, frame);
        EXPECT_EQ(end_of_frame, 1);
        u32 free_blocks = 0, free_public = 0;
        ASSERT_EQ(_ZelKzq7xGetTransmitResourceCount(handle_, &free_blocks), ZEL_SUCCESS);
        ASSERT_EQ(ZelGetTransmitResourceCount(handle_, &free_public), ZEL_SUCCESS);
        EXPECT_EQ(free_blocks, free_public);
    }
    u8 buffer[16];
    u32 length = sizeof(buffer);
    EXPECT_EQ(_ZelKzq7xReceiveData(handle_, buffer, &length, nullptr), 0xC86A2023u);
    EXPECT_EQ(_ZelKzq7xTransmitData(nullptr, buffer, 16, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(_ZelKzq7xGetReceivePacketsPending(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

// A transmit without a frame has nothing to put into a block: it is refused
// before a block is taken, and nothing reaches the wire.
TEST_F(Kzq7xTraffic, AMissingFrameIsRefusedAndSendsNothing)
{
    OpenStarted(0);
    KZQ7X_CB_NODE *const next = data().CbToSend;
    const struct {
        const char *name;
        STATUS_CODE (*send)(ADAPTER_HANDLE handle, u32 length);
    } sends[] = {
        {"transmit", [](ADAPTER_HANDLE h, u32 length) { return ZelTransmitData(h, nullptr, length, nullptr); }},
        {"transmit and confirm",
         [](ADAPTER_HANDLE h, u32 length) { return ZelTransmitDataAndConfirm(h, nullptr, length, 10, nullptr); }},
    };
    for (const auto &send : sends) {
        for (u32 length : {0u, 60u}) {
            SCOPED_TRACE(std::string(send.name) + ", length " + std::to_string(length));
            EXPECT_EQ(send.send(handle_, length), ZEL_INVALID_PARAMETER);
            EXPECT_EQ(data().CbToSend, next) << "no block was taken";
        }
    }
    EXPECT_TRUE(Model(0).sent().empty());
}

TEST_F(Kzq7xTraffic, CableFramesReachThePcapAndOversizedFramesAreCut)
{
    OpenStarted(0);
    // Paths of this process's own: the same test run by another build tree at
    // the same time would otherwise write, read and remove the same files.
    const std::string path = zkt::test::UniqueTempPath("kzq7x_cable.pcap");
    std::remove(path.c_str());
    std::string error;
    ASSERT_TRUE(Model(0).Configure("pcap", path, &error)) << error;
    std::vector<u8> frame = Frame(1600, 3);
    frame[12] = 0x08; // IPv4 ethertype, so the dissector has something to name
    frame[13] = 0x00;
    // A frame past 1518 bytes is refused and nothing goes out: sent cut
    // with status 0 it would pass for the frame that was asked.
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), 1600, 10, nullptr), 0xC86A2022u);
    EXPECT_TRUE(Model(0).sent().empty());
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), 1518, 10, nullptr), ZEL_SUCCESS);
    const std::vector<u8> small = Frame(64, 9);
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, const_cast<u8 *>(small.data()), 64, 10, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(Model(0).sent().size(), 2u);
    EXPECT_EQ(Model(0).sent()[0], std::vector<u8>(frame.begin(), frame.begin() + 1518));
    const std::vector<u8> largest = Block(data().CbToSend->Prev->Prev);
    EXPECT_EQ(Word(largest, 12), 1518 | 0x8000);
    EXPECT_EQ(largest[14], 189);
    EXPECT_EQ(largest[15], 1);
    // The filler itself still keeps a longer frame within the block.
    std::vector<u8> image(KZQ7X_CB_BYTES);
    KZQ7X_CB_NODE *const sending = data().CbToSend;
    EXPECT_EQ(_ZelKzq7xTransmitFrame(handle_, image.data(), frame.data(), 1600), 0xC86A2022u);
    EXPECT_EQ(Word(image, 12), 1518 | 0x8000);
    EXPECT_EQ(image[14], 189);
    sending->ByteCount = 0;
    const std::string out = zkt::test::UniqueTempPath("kzq7x_cable.txt");
    // tshark's standard output into a file, its arguments as a vector.
    ASSERT_EQ(zkt::test::RunWithOutputTo(out, "/usr/bin/tshark", {"-r", path, "-T", "fields", "-e", "frame.len"},
                                         "/dev/null"),
              0);
    FILE *file = fopen(out.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char text[64] = {};
    const size_t got = fread(text, 1, sizeof(text) - 1, file);
    fclose(file);
    EXPECT_EQ(std::string(text, got), "1518\n64\n");
    std::remove(path.c_str());
    std::remove(out.c_str());
    // Statistics counter 21 adds the bytes of reclaimed completed blocks.
    u32 free_blocks = 0;
    EXPECT_EQ(ZelGetTransmitResourceCount(handle_, &free_blocks), ZEL_SUCCESS);
    EXPECT_GE(data().Statistics[21], 1518u);
}

// Asking for rings an adapter already has keeps them: rings laid over them
// would lose the old blocks, and the started controller, suspended on one of
// them, would not follow the next frame. Another count takes a free first.
TEST_F(Kzq7xTraffic, AllocatingOverExistingRingsKeepsThem)
{
    OpenStarted(0);
    KZQ7X_CB_NODE *const blocks = data().CbRing;
    KZQ7X_RFD_NODE *const frames = data().RfdRing;
    EXPECT_EQ(ZelAllocateTransmitResources(handle_, 8, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelAllocateReceiveResources(handle_, 8, 0), ZEL_SUCCESS);
    EXPECT_EQ(data().CbRing, blocks);
    EXPECT_EQ(data().RfdRing, frames);
    u32 amount = 0;
    EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &amount), ZEL_SUCCESS);
    EXPECT_EQ(amount, KZQ7X_DEFAULT_CBS);
    u8 frame[60] = {1, 2, 3};
    EXPECT_EQ(ZelTransmitDataAndConfirm(handle_, frame, sizeof(frame), 10, nullptr), ZEL_SUCCESS)
        << "the controller still follows the ring it was given";
    ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelAllocateTransmitResources(handle_, 8, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &amount), ZEL_SUCCESS);
    EXPECT_EQ(amount, 8u);
}

// A ring goes only once its unit is stopped: the receive unit writes the
// next frame into the ring's frame descriptors, and the command unit,
// suspended on a block, follows its links when resumed. The free stops the
// running unit first; a unit whose stop command cannot be given keeps its
// ring and the free fails. A free after the adapter's stop works as ever.
TEST_F(Kzq7xTraffic, AUnitIsStoppedBeforeItsRingGoes)
{
    using Access = zkt::sim::Faults::Access;
    enum Before { kRunning, kStopped, kStopRefused };
    for (bool transmit : {true, false}) {
        for (Before before : {kRunning, kStopped, kStopRefused}) {
            SCOPED_TRACE(testing::Message() << (transmit ? "transmit " : "receive ") << before);
            OpenLoopedWithThreeRfds();
            u8 frame[60] = {1, 2, 3};
            ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame, sizeof(frame), 10, nullptr), ZEL_SUCCESS);
            auto running = [&] { return transmit ? data().CommandUnitRunning : data().ReceiveUnitRunning; };
            auto ring = [&]() -> const void * {
                return transmit ? (const void *)data().CbRing : (const void *)data().RfdRing;
            };
            ASSERT_EQ(running(), 1);
            if (before == kStopped) {
                ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
            }
            if (before == kStopRefused)
                Model(0).injected_faults().FailRegisters(0, KZQ7X_CSR_COMMAND, KZQ7X_CSR_COMMAND, Access::Write, 100);
            const STATUS_CODE status = transmit ? ZelFreeTransmitResources(handle_) : ZelFreeReceiveResources(handle_);
            Model(0).injected_faults().Clear();
            const bool kept = before == kStopRefused;
            EXPECT_EQ(status == ZEL_SUCCESS, !kept) << status;
            EXPECT_EQ(ring() != nullptr, kept) << "a unit that may still reach its ring keeps it";
            if (!kept) {
                EXPECT_EQ(running(), 0) << "stopped before its ring went";
            }
            Release();
        }
    }
}

// A command unit whose disable the controller never got still runs on its
// ring: it stays marked running, so a free tried again keeps the ring until
// a disable gets through.
TEST_F(Kzq7xTraffic, ACommandUnitWhoseDisableFailedStaysRunning)
{
    using Access = zkt::sim::Faults::Access;
    OpenLoopedWithThreeRfds();
    u8 frame[60] = {1, 2, 3};
    ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame, sizeof(frame), 10, nullptr), ZEL_SUCCESS);
    Model(0).injected_faults().FailRegisters(0, KZQ7X_CSR_COMMAND, KZQ7X_CSR_COMMAND, Access::Write, 100);
    EXPECT_NE(ZelSetTransmitUnit(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(data().CommandUnitRunning, 1);
    EXPECT_NE(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    EXPECT_NE(data().CbRing, nullptr) << "the unit may still follow the ring's links";
    Model(0).injected_faults().Clear();
    EXPECT_EQ(ZelSetTransmitUnit(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(data().CommandUnitRunning, 0);
    EXPECT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    EXPECT_EQ(data().CbRing, nullptr);
    Release();
}

TEST_F(Kzq7xTraffic, TwoFreeBlocksRunAConfigureButNoTransmit)
{
    ASSERT_EQ(Open(0, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelAllocateTransmitResources(handle_, 4, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelAllocateReceiveResources(handle_, 8, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    u32 free_blocks = 0;
    EXPECT_EQ(ZelGetTransmitResourceCount(handle_, &free_blocks), ZEL_SUCCESS);
    EXPECT_EQ(free_blocks, 2u);
    u8 frame[60] = {};
    EXPECT_EQ(ZelTransmitData(handle_, frame, sizeof(frame), nullptr), ZEL_RESOURCE_UNAVAILABLE);
    u8 map[32];
    u32 size = sizeof(map);
    ASSERT_EQ(ZelGetConfigurationByteMap(handle_, map, &size), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetConfigurationByteMap(handle_, map, 32), ZEL_SUCCESS);
    u32 amount = 0;
    EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &amount), ZEL_SUCCESS);
    EXPECT_EQ(amount, 4u);
    // Without a dump area the statistics are copied but nothing is dumped.
    u64 record[23];
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, record, sizeof(record)), ZEL_SUCCESS);
    // The queue form of the receive control structure falls back to the
    // plain one: a copy of the first RFD node.
    RX_QUEUE_CONTROL control = {};
    EXPECT_EQ(ZelGetRxControlStructureForQueue(handle_, 0, &control), ZEL_SUCCESS);
    EXPECT_EQ(0, memcmp(&control, data().RfdRing, sizeof(KZQ7X_RFD_NODE)));
    EXPECT_EQ(ZelFreeTransmitResources(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetTxResourceAllocationAmount(handle_, &amount), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(amount, 0u);
    EXPECT_EQ(ZelGetTransmitResourceCount(handle_, &free_blocks), ZEL_RESOURCE_UNAVAILABLE);
    TX_QUEUE_CONTROL tx = {};
    EXPECT_EQ(ZelGetTxControlStructure(handle_, &tx), 0xC86A2003u);
}

TEST_F(Kzq7xTraffic, ReceiveRestartsTheUnitAfterRunningOutOfRfds)
{
    OpenLoopedWithThreeRfds();
    // Enabling a running unit changes nothing.
    EXPECT_EQ(ZelSetReceiveUnit(handle_, 1), ZEL_SUCCESS);
    for (u8 i = 0; i < 4; i++) {
        std::vector<u8> frame = Frame(60, i);
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), 60, 10, nullptr), ZEL_SUCCESS);
    }
    EXPECT_EQ(Model(0).missed_frames(), 1u) << "the fourth frame found no RFD";
    EXPECT_EQ(_ZelKzq7xGetReceiveUnitStatus(handle_), KZQ7X_RU_NO_RESOURCES);
    u32 pending = 0;
    EXPECT_EQ(ZelGetReceiveResourceCount(handle_, &pending), ZEL_SUCCESS);
    EXPECT_EQ(pending, 3u);
    u8 buffer[64];
    u32 length = sizeof(buffer);
    ASSERT_EQ(ZelReceiveData(handle_, buffer, &length, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(_ZelKzq7xGetReceiveUnitStatus(handle_), KZQ7X_RU_READY) << "the receive restarted the unit";
    // A short buffer takes only its length.
    length = 10;
    ASSERT_EQ(ZelReceiveData(handle_, buffer, &length, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(buffer[0], 1);
    // A unit whose status cannot be read after the command has not been seen
    // to stop or to start: the failed read is the answer, and the unit counts
    // as running after the stop and as not running after the start.
    // The status word alone: the command byte beside it is read as well.
    auto arm = [this] {
        Model(0).injected_faults().FailRegisters(0, KZQ7X_CSR_STATUS, KZQ7X_CSR_STATUS + 1,
                                                 zkt::sim::Faults::Access::Read);
    };
    arm();
    u16 unused = 0;
    const STATUS_CODE failed_read = ZelReadMacRegister16(handle_, KZQ7X_CSR_STATUS, &unused);
    ASSERT_NE(failed_read, ZEL_SUCCESS);
    arm();
    EXPECT_EQ(ZelSetReceiveUnit(handle_, 0), failed_read);
    EXPECT_TRUE(data().ReceiveUnitRunning);
    EXPECT_EQ(ZelSetReceiveUnit(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetReceiveUnit(handle_, 0), ZEL_SUCCESS);
    EXPECT_FALSE(data().ReceiveUnitRunning);
    arm();
    EXPECT_EQ(ZelSetReceiveUnit(handle_, 1), failed_read);
    EXPECT_FALSE(data().ReceiveUnitRunning);
}

// A frame taken while memory is short is still given back to the receive
// frame area: the RFD it came in is cleared and carries the end-of-list mark,
// so once the ring has gone round it is neither received a second time (the
// old frame as a new one) nor missing from the list.
TEST_F(Kzq7xTraffic, AFrameTakenWhileMemoryIsShortGivesItsRfdBack)
{
    OpenLoopedWithThreeRfds();
    u8 buffer[64];
    for (u8 i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        std::vector<u8> frame = Frame(60, (u8)(0x10 * (i + 1)));
        ASSERT_EQ(ZelTransmitDataAndConfirm(handle_, frame.data(), 60, 10, nullptr), ZEL_SUCCESS);
        u32 length = sizeof(buffer);
        if (i == 0) {
            // The receive's own scratch buffer is let through, any later one of its size refused.
            zkt::sim::HeapShortage shortage(KZQ7X_RFD_BYTES, 1);
            ASSERT_EQ(ZelReceiveData(handle_, buffer, &length, nullptr), ZEL_SUCCESS);
            std::vector<u8> rfd(KZQ7X_RFD_BYTES);
            ZelKtoUMemcpy(rfd.data(), data().RxToProcess->Prev->Block, rfd.size());
            EXPECT_EQ(Word(rfd, 0), 0) << "status cleared";
            EXPECT_EQ(Word(rfd, 2), 0x8000) << "end of list";
        } else {
            ASSERT_EQ(ZelReceiveData(handle_, buffer, &length, nullptr), ZEL_SUCCESS);
        }
        EXPECT_EQ(buffer[0], frame[0]);
    }
    u32 length = sizeof(buffer);
    EXPECT_EQ(ZelReceiveData(handle_, buffer, &length, nullptr), 0xC86A2023u) << "no frame is pending";
}

TEST_F(Kzq7xTraffic, CounterDumpAndStatisticsRecord)
{
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    u64 record[23] = {};
    // Before the start the record is copied with 0xC86A2003.
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, record, sizeof(record)), 0xC86A2003u);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    const u32 before = ZelGetHwStatFailures(handle_);
    Model(0).SetDumpCounter(10, 3);
    Model(0).SetDumpCounter(11, 4);
    EXPECT_EQ(ZelGetHwStatFailures(handle_), before + 7);
    // A dump without the completion marker adds nothing. The counters the
    // controller was asked for never came: the copy still goes out, but as a
    // time-out rather than as current counters, and the refresh says so too.
    Model(0).SetDumpMarker(false);
    Model(0).SetDumpCounter(10, 50);
    Model(0).SetDumpCounter(2, 9);
    EXPECT_EQ(ZelGetHwStatFailures(handle_), before + 7);
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, record, sizeof(record)), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(record[10] + record[11], before + 7) << "the record as it stands";
    EXPECT_EQ(ZelUpdateTxRxStatistics(handle_, 1, 1), ZEL_TIMEOUT_ERROR);
    Model(0).SetDumpMarker(true);
    Model(0).SetDumpCounter(2, 9);
    ASSERT_EQ(ZelGetAdapterStatistics(handle_, record, sizeof(record)), ZEL_SUCCESS);
    EXPECT_EQ(record[2], 9u);
    EXPECT_EQ(record[10] + record[11], before + 7);
    for (u32 i = 16; i <= 20; i++)
        EXPECT_EQ(record[i], 0u) << i;
    EXPECT_EQ(ZelGetAdapterStatistics(handle_, record, 183), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(_ZelKzq7xGetAdapterStatistics(handle_, nullptr, 184), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelClearAdapterStatistics(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetHwStatFailures(handle_), 0u);
}

// A buffer length that is not a multiple of the packet size: the last packet
// is cut at the buffer's end instead of read past it (the buffer is exactly
// as long as said, so a read past it is caught).
TEST_F(Kzq7xTraffic, LoadPacketsStaysInsideTheBuffer)
{
    OpenStarted(0);
    const u32 buffer_length = 100;
    std::unique_ptr<u8[]> buffer(new u8[buffer_length]);
    for (u32 i = 0; i < buffer_length; i++)
        buffer[i] = (u8)i;
    u32 count = 3;
    ASSERT_EQ(_ZelKzq7xLoadPackets(handle_, 0, buffer.get(), buffer_length, 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
    const KZQ7X_CB_NODE *node = data().CbToSend;
    const u32 lengths[] = {64, 36, 64};
    const u8 first[] = {0, 64, 0};
    for (u32 i = 0; i < 3; i++, node = node->Next) {
        EXPECT_EQ(node->PacketLength, lengths[i]) << i;
        EXPECT_EQ(static_cast<const u8 *>(node->Packet)[0], first[i]) << i;
    }
    // Transmitting the loaded packets sends them in order.
    count = 3;
    EXPECT_EQ(_ZelKzq7xTransmitPackets(handle_, 0, nullptr, 0, 64, &count), ZEL_SUCCESS);
    ASSERT_EQ(Model(0).sent().size(), 3u);
    EXPECT_EQ(Model(0).sent()[1].size(), 36u);
    count = 5;
    EXPECT_EQ(_ZelKzq7xLoadPackets(handle_, 0, buffer.get(), buffer_length, 1519, &count), ZEL_INVALID_PARAMETER);
}

// A load the loader refuses ends the transmit with the loader's answer: the
// blocks hold no packets of this call, so sending them would put empty
// frames on the wire under a success.
TEST_F(Kzq7xTraffic, ARefusedLoadSendsNothing)
{
    OpenStarted(0);
    const u32 buffer_length = 4000;
    std::unique_ptr<u8[]> buffer(new u8[buffer_length]());
    const size_t sent_before = Model(0).sent().size();
    KZQ7X_CB_NODE *const sending = data().CbToSend;
    u32 count = 5;
    EXPECT_EQ(_ZelKzq7xTransmitPackets(handle_, 0, buffer.get(), buffer_length, 1519, &count), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Model(0).sent().size(), sent_before);
    EXPECT_EQ(data().CbToSend, sending);
}

} // namespace
