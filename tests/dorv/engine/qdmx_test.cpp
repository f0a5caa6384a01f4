// The chipset DMA engine test on the documented host that carries one: the
// engine found among every PCI function, its window mapped, a copy on each
// channel compared, and the engine's faults (a failing state, a transfer
// that never ends, a corrupted copy, a channel in use) reported by status.
#include <string>

#include "../../support/device_location.h"
#include "../dorv_test_support.h"
#include "dorv_qdmx.h"
#include "sim/core/heap_shortage.h"
#include "sim/qdmx/qdmx_model.h"
#include "tests/support/qdmx_host.h"

namespace zkt::test {
namespace {

class QdmxTest : public SimulatedHostFixture {
protected:
    // The documented host, with more lines for the engine's function.
    void Start(const std::string &engine_settings = "")
    {
        StartHost(QdmxHostTopology(engine_settings));
        device_ = DorvScanBusForJxDevice(&list_);
        ASSERT_NE(device_, nullptr);
    }
    void TearDown() override
    {
        if (device_ && device_->AdapterHandle)
            DorvQdmxReleaseDevice(device_);
        DorvFreeAdapterList(&list_);
        SimulatedHostFixture::TearDown();
    }
    zkt::sim::QdmxModel &engine()
    {
        return *static_cast<zkt::sim::QdmxModel *>(zkt::sim::Current()->Function("00:04.0")->model());
    }
    static DEVICE_LOCATION At(u8 bus, u8 device, u8 function)
    {
        return zkt::test::DeviceAt(bus, device, function);
    }

    _ADAPTER_NODE_LIST *list_ = nullptr;
    _ADAPTER_NODE *device_ = nullptr;
};

TEST_F(QdmxTest, EveryChannelCopiesAndComparesItsBlock)
{
    Start();
    ASSERT_EQ(DorvQdmxInitializeDevice(1, device_), ZEL_SUCCESS);
    u32 channels = 0;
    ASSERT_EQ(DorvQdmxGetQdmxChannelCount(device_, &channels), ZEL_SUCCESS);
    EXPECT_EQ(channels, 4u);
    u8 major = 0, minor = 0;
    ASSERT_EQ(DorvQdmxGetQdmxVersion(device_, &major, &minor), ZEL_SUCCESS);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 0);
    s32 largest = 0;
    ASSERT_EQ(DorvQdmxGetMaxTransferSize(device_, &largest), ZEL_SUCCESS);
    EXPECT_EQ(largest, -1) << "no limit";
    EXPECT_EQ(engine().interrupt_control(), 0) << "full control turns the interrupts off";
    for (u32 channel = 0; channel < channels; channel++)
        EXPECT_EQ(DorvQdmxTestChannelDma(device_, DORV_QDMX_TEST_LENGTH, channel), ZEL_SUCCESS) << channel;
    EXPECT_EQ(engine().transfers(), channels);
    // Lengths below a page, past the channels or past the largest transfer
    // are refused without a transfer.
    EXPECT_EQ(DorvQdmxTestChannelDma(device_, 4095, 0), 1u);
    EXPECT_EQ(DorvQdmxTestChannelDma(device_, DORV_QDMX_TEST_LENGTH, channels), 1u);
    EXPECT_EQ(DorvQdmxClaimDmaChannel(device_, channels), 1u);
    EXPECT_EQ(DorvQdmxResetDmaChannel(device_, channels), 1u);
    EXPECT_EQ(engine().transfers(), channels);
    EXPECT_EQ(DorvQdmxReleaseDevice(device_), ZEL_SUCCESS);
    EXPECT_EQ(device_->AdapterHandle, nullptr);
    EXPECT_EQ(DorvQdmxReleaseDevice(device_), 1u);
    // The whole test finds the engine itself.
    EXPECT_EQ(DorvPreconfiguredChipsetDmaTest(nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(engine().transfers(), 2 * channels);
}

// The engine's faults and settings, each on its own host: the status of
// channel 1's test and of the whole test.
TEST_F(QdmxTest, FaultsEndTheChannelTestWithTheirStatus)
{
    struct Case {
        const char *settings;
        STATUS_CODE channel;
        STATUS_CODE whole;
    };
    const Case cases[] = {
        {"  setting channel-fault 1:2\n", 0xC86A8002u, 0xC86A8002u},
        {"  setting channel-stuck 1\n", 0xC86A0004u, 0xC86A0004u},
        {"  setting corrupt 1\n", 0x486B701Au, 0x486B701Au},
        // Before version 2.0 the command register starts the transfer.
        {"  setting version 0x13\n", ZEL_SUCCESS, ZEL_SUCCESS},
        // Transfers of at most 2 KiB: the 4 KiB block is refused.
        {"  setting transfer-capability 11\n", 1, 1},
        {"  setting transfer-capability 12\n", ZEL_SUCCESS, ZEL_SUCCESS},
        {"  setting version 0x05\n", ZEL_SUCCESS, 0xC86B8001u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        Start(c.settings);
        ASSERT_EQ(DorvQdmxInitializeDevice(0, device_), ZEL_SUCCESS);
        EXPECT_EQ(DorvQdmxTestChannelDma(device_, DORV_QDMX_TEST_LENGTH, 1), c.channel);
        DorvQdmxReleaseDevice(device_);
        EXPECT_EQ(DorvPreconfiguredChipsetDmaTest(nullptr, nullptr), c.whole);
        TearDown();
        device_ = nullptr;
    }
}

// The device record and the two compared blocks come from the library's
// heap: a refusal of any of them is answered with the step's status, no
// transfer starts and nothing is kept.
TEST_F(QdmxTest, RefusedMemoryIsAnsweredWithoutATransfer)
{
    Start();
    ZelEnableDebugPrint(0x900000);
    {
        zkt::sim::HeapShortage shortage(sizeof(_DORV_QDMX_DEVICE));
        EXPECT_EQ(DorvQdmxInitializeDevice(1, device_), 1u);
        EXPECT_EQ(device_->AdapterHandle, nullptr);
        EXPECT_EQ(DorvPreconfiguredChipsetDmaTest(nullptr, nullptr), 1u);
        EXPECT_EQ(shortage.refused(), 2u);
    }
    EXPECT_NE(DebugText().find("JX failed init\n"), std::string::npos) << DebugText();
    ASSERT_EQ(DorvQdmxInitializeDevice(0, device_), ZEL_SUCCESS);
    // Both blocks, then the read-back block only.
    for (u32 spared : {0u, 1u}) {
        SCOPED_TRACE(spared);
        zkt::sim::HeapShortage shortage(DORV_QDMX_TEST_LENGTH, spared);
        EXPECT_EQ(DorvQdmxTestChannelDma(device_, DORV_QDMX_TEST_LENGTH, 0), 0xC86A2013u);
        EXPECT_EQ(shortage.refused(), 2 - spared);
    }
    EXPECT_EQ(engine().transfers(), 0u);
    EXPECT_EQ(DorvQdmxTestChannelDma(device_, DORV_QDMX_TEST_LENGTH, 0), ZEL_SUCCESS);
}

TEST_F(QdmxTest, ChannelInUseIsReportedAndReleased)
{
    Start("  setting in-use 2\n");
    ASSERT_EQ(DorvQdmxInitializeDevice(0, device_), ZEL_SUCCESS);
    EXPECT_EQ(DorvQdmxClaimDmaChannel(device_, 1), ZEL_SUCCESS);
    EXPECT_EQ(DorvQdmxClaimDmaChannel(device_, 2), 0xC86A2014u);
    EXPECT_EQ(DorvQdmxReleaseDmaChannel(device_, 2), ZEL_SUCCESS);
    EXPECT_EQ(DorvQdmxClaimDmaChannel(device_, 2), ZEL_SUCCESS);
    EXPECT_EQ(DorvQdmxReadRegister(device_, DORV_QDMX_REGISTER(8, 0)), 4u);
    EXPECT_EQ(DorvQdmxReadRegister(device_, DORV_QDMX_REGISTER(24, 0)), 0u) << "no such width";
}

// Which functions are the engine and which adapters may run its test.
TEST_F(QdmxTest, EngineAndAdaptersAreKnownByTheirIds)
{
    Start();
    EXPECT_TRUE(DorvIsQdmxDevice(device_));
    EXPECT_FALSE(DorvIsQdmxDevice(nullptr));
    EXPECT_TRUE(_DorvIsQdmxSupportedDevice(0x3C24));
    EXPECT_FALSE(_DorvIsQdmxSupportedDevice(0x3C25));
    // The 10-gigabit adapter (MAC type above 0x30000) qualifies; its node is
    // no engine.
    _ADAPTER_NODE *adapter = OpenNode(At(1, 0, 0));
    EXPECT_TRUE(DorvIsQdmxAdapter(adapter));
    EXPECT_FALSE(DorvIsQdmxDevice(adapter));
    EXPECT_FALSE(DorvIsQdmxAdapter(nullptr));
    EXPECT_EQ(DorvPreconfiguredChipsetDmaTest(adapter, nullptr), ZEL_SUCCESS);
}

// The MAC types on whose platforms the test may run: 20, 40, 61 to 65,534
// and above 0x30000. The whole test refuses the others before the bus scan.
TEST_F(QdmxTest, AdapterMacTypesBoundTheTest)
{
    Start();
    _ADAPTER_NODE *adapter = OpenNode(At(1, 0, 0));
    ASSERT_NE(adapter, nullptr);
    ADAPTER_STRUCTURE *structure = _ZelHandleToStructurePtr(adapter->AdapterHandle);
    const MAC_TYPE_CODE saved = structure->MacType;
    struct Case {
        u32 mac_type;
        bool qualifies;
    };
    const Case cases[] = {{20, true},    {40, true},      {60, false},      {61, true},
                          {65534, true}, {65535, false},  {0x30000, false}, {0x30001, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mac_type);
        structure->MacType = c.mac_type;
        EXPECT_EQ(DorvIsQdmxAdapter(adapter) != 0, c.qualifies);
        const u32 before = engine().transfers();
        EXPECT_EQ(DorvPreconfiguredChipsetDmaTest(adapter, nullptr), c.qualifies ? ZEL_SUCCESS : 0xC86B8014u);
        EXPECT_EQ(engine().transfers() > before, c.qualifies);
    }
    structure->MacType = saved;
}

// An engine ID on function 1 is not the engine, and a host without one has
// nothing to test.
TEST(QdmxHostless, EngineOnFunctionOneIsNotFound)
{
    std::string text = QdmxHostTopology();
    text.replace(text.find("function 00:04.0"), 16, "function 00:04.1");
    class Host : public SimulatedHostFixture {
    public:
        void TestBody() override {}
        void Run(const std::string &topology)
        {
            StartHost(topology);
            _ADAPTER_NODE_LIST *list = nullptr;
            EXPECT_EQ(DorvScanBusForJxDevice(&list), nullptr);
            DorvFreeAdapterList(&list);
            EXPECT_EQ(DorvPreconfiguredChipsetDmaTest(nullptr, nullptr), 0xC86B8014u);
            TearDown();
        }
    } host;
    host.Run(text);
}

} // namespace
} // namespace zkt::test
