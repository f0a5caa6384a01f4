// The shared code's OS services (debug print, memory records, fill and copy)
// and the simulated function's settings and knobs: the VF register set, the
// answer delay, capability overrides and an NVM image from a file.
#include <fstream>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_osdep.h"

namespace zkt::test {
namespace {

class OsServicesAndModelTest : public BrenmoorTest {};

TEST_F(OsServicesAndModelTest, TheDebugPrintCutsLongTextAndKeepsPercentSigns)
{
    const std::string long_text(600, 'x');
    const std::string text = DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] {
        ulvo_debug(hw_, 0x12345, "%s|", "100% sure %d\n");
        ulvo_debug(hw_, 0, "%s", long_text.c_str());
    });
    EXPECT_NE(text.find("100% sure %d\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(499, 'x')), std::string::npos);
    EXPECT_EQ(text.find(std::string(500, 'x')), std::string::npos);
    EXPECT_EQ(DebugOutput(ZEL_DEBUG_EEPROM, [&] { ulvo_debug(hw_, ZEL_DEBUG_EEPROM, "hidden\n"); }).find("hidden"),
              std::string::npos)
        << "only mask 0x40 shows it";
}

TEST_F(OsServicesAndModelTest, MemoryRecordsRefuseBadArgumentsAndClearOnFree)
{
    ulvo_dma_mem dma = {};
    ulvo_virt_mem virt = {};
    EXPECT_EQ(ulvo_allocate_dma_mem(hw_, &dma, ULVO_DMA_MEM, 0, 4096), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_allocate_dma_mem(hw_, nullptr, ULVO_DMA_MEM, 64, 4096), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_allocate_virt_mem(hw_, &virt, 0), ULVO_ERR_PARAM);
    hw_40g no_handle = {};
    EXPECT_EQ(ulvo_allocate_virt_mem(&no_handle, &virt, 16), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_free_dma_mem(&no_handle, &dma), ULVO_ERR_PARAM);

    ASSERT_EQ(ulvo_allocate_dma_mem(hw_, &dma, ULVO_DMA_MEM, 100, 4096), ULVO_SUCCESS);
    EXPECT_EQ(dma.pa % 4096, 0u);
    EXPECT_EQ(dma.size, 100u);
    const u8 source[4] = {1, 2, 3, 4};
    u8 back[4] = {};
    ulvo_memcpy_zkt(dma.va, source, 4, ULVO_NONDMA_TO_DMA);
    ulvo_memcpy_zkt(back, dma.va, 4, ULVO_DMA_TO_NONDMA);
    EXPECT_EQ(0, memcmp(back, source, 4));
    u8 on_bus[4] = {};
    ASSERT_TRUE(sim_->memory.Read(dma.pa, on_bus, 4));
    EXPECT_EQ(0, memcmp(on_bus, source, 4)) << "the device sees the copy at the bus address";
    ulvo_memset_zkt(dma.va, 0xEE, 4, ULVO_DMA_MEM);
    ulvo_memset_zkt(nullptr, 0xEE, 4, ULVO_DMA_MEM);
    EXPECT_EQ(ulvo_memcpy_zkt(back, dma.va, 4, 9), nullptr) << "an unknown direction copies nothing";
    ulvo_memcpy_zkt(back, dma.va, 4, ULVO_DMA_TO_NONDMA);
    EXPECT_EQ(back[0], 0xEE);
    EXPECT_EQ(ulvo_free_dma_mem(hw_, &dma), ULVO_SUCCESS);
    EXPECT_EQ(dma.va, nullptr);
    EXPECT_EQ(dma.pa, 0u);

    ASSERT_EQ(ulvo_allocate_virt_mem(hw_, &virt, 32), ULVO_SUCCESS);
    EXPECT_EQ(static_cast<u8 *>(virt.va)[31], 0) << "zeroed";
    EXPECT_EQ(ulvo_free_virt_mem(hw_, &virt), ULVO_SUCCESS);
    EXPECT_EQ(virt.size, 0u);
}

TEST_F(OsServicesAndModelTest, AVirtualFunctionUsesTheVfRegisterSet)
{
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    hw_->mac_type = ULVO_MAC_SECOND_VF;
    ASSERT_EQ(ulvo_init_adminq(hw_), ULVO_SUCCESS);
    EXPECT_EQ(hw_->asq.tail, 0x8400u);
    EXPECT_FALSE(model().queue(zkt::sim::BrenmoorFirmware::kVfQueue).log().empty());
    EXPECT_TRUE(pf_queue().log().empty());
}

TEST_F(OsServicesAndModelTest, AnswersTakeTheirDelayInVirtualTime)
{
    StartAdminQueue();
    model().SetAnswerDelayNs(300000);
    const u64 start = clock().Peek();
    u16 major = 0;
    EXPECT_EQ(ulvo_aq_get_firmware_version(hw_, &major, nullptr, nullptr, nullptr, nullptr, nullptr), ULVO_SUCCESS);
    const u64 elapsed = clock().Peek() - start;
    EXPECT_GE(elapsed, 300000u);
    EXPECT_LT(elapsed, 400000u) << "polled every 50 us, no wait after the completion";
    model().SetAnswerDelayNs(600000000);
    EXPECT_EQ(ulvo_aq_get_firmware_version(hw_, &major, nullptr, nullptr, nullptr, nullptr, nullptr),
              ULVO_ERR_ADMIN_QUEUE_TIMEOUT);
}

TEST_F(OsServicesAndModelTest, SettingsOverrideCapabilitiesAndLoadTheNvmImage)
{
    std::vector<u16> image = zkt::sim::BrenmoorNvm::DefaultImage(2048);
    image[0x18] = 0x0777;
    zkt::sim::BrenmoorNvm::FixChecksum(image, 2048);
    const std::string path = scratch_.file("nvm.bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()), 4096 * 2);
    Build("capability func:67:7:0:0\ncapability both:500:1:0:0\ncapability dev:501:1:0:0:3\nnvm-image " + path +
              "\nmac-generation 1",
          kSecondGeneration);
    StartAdminQueue();
    EXPECT_EQ(hw_->nvm.version, 0x0777);
    EXPECT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_READ), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_validate_nvm_checksum(hw_, nullptr), ULVO_SUCCESS);
    u8 caps[4096];
    u16 size = 0;
    ASSERT_EQ(ulvo_aq_discover_capabilities(hw_, caps, sizeof(caps), &size, 0x000A, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(hw_->func_caps.num_msix_vectors, 7u);
    ASSERT_GE(firmware().device_caps.size(), 2u);
    const auto &appended = firmware().device_caps;
    EXPECT_EQ(appended[appended.size() - 2].id, 500) << "an unknown ID is appended";
    EXPECT_EQ(appended[appended.size() - 2].major_rev, 1) << "revision 1 unless given";
    EXPECT_EQ(appended.back().major_rev, 3);

    std::string error;
    for (const char *bad : {"capability dev:1:2", "sr-size-code 8", "nvm-image /nonexistent/nvm.bin",
                            "firmware-version six", "nvm-blank maybe", "capability dev:242:0:1:0:256",
                            "capability dev:242:0:1:0:2:7", "update-start-refused maybe"}) {
        EXPECT_EQ(zkt::sim::InstallTopology(BrenmoorTopology(bad, kSecondGeneration), "bad", &error), nullptr)
            << bad;
    }
}

} // namespace
} // namespace zkt::test
