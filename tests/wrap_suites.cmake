# The suites that wait, time out, retry or watch a deadline (flash and NVM
# writes and updates, semaphores and ownership, admin and tools queues, link
# waits, polls), run a second time with the simulated host's clock started
# one second before a wrap of the counters code reads to measure time: the
# 32-bit microsecond timers and the 32-bit millisecond ticks
# (ZKT_SIM_CLOCK_START, sim/README.md). Label `wrap`; one CTest test per
# program and start, its suites in one process. The slowest flash-update
# suites stay out to keep the label cheap (docs/testing.md).
set(zkt_wrap_starts us32-wrap ms32-wrap)
set(zkt_wrap_suites
  "zel_module5_tests NvmTest NvmUpdateTest NvmCommandsTest FlashWriteTest ShadowRamTest UpdateSignalTest AdminQueueSendTest AdminQueueStartTest SendRecoveryTest FirmwareCommandsTest PhyLinkTest"
  "zel_module7_tests OzukEeprom OzukNvmLayer OzukDdpLoad OzukToolsRing OzukLink OzukReset OzukWindow OzukUpdatePrep"
  "zel_module0_tests NvmTest LinkTest ManageTest GbeNvmFailures"
  "zel_module3_tests DulmeSemaphoreTest DulmeEepromTest DulmeLinkTest DulmeWq72SyncTest DulmeMbxTest DulmePhyFlashTest"
  "zel_flash_tests FlashWindowTest FlashImageWrite SerialFlashProgram SerialFlashErase SerialFlashFaults"
  "zel_eeprom_tests Kzq6xEepromTest"
  "zel_jqnvm_tests JqCommit"
  "dorv_gigabit_tests Kzq6xRvmTest Kzq6xFlashTest Kzq6xNvmInterruptTest"
  "dorv_engine_tests DorvLinkTest ResponderTest"
  "agent_phy_link_tests CopperLinkCtrl LinkCtrlOndel LinkCtrlOsmlTest LinkCtrlRaveskTest LdrvTest"
  "agent_phy_hss_tests BrenmoorTtl HssWendrakTtlTest HssKestrolmTest")

if(NOT WIN32)
  foreach(row IN LISTS zkt_wrap_suites)
    separate_arguments(row)
    list(POP_FRONT row program)
    if(NOT TARGET ${program})
      continue()
    endif()
    list(TRANSFORM row APPEND ".*")
    list(JOIN row ":" filter)
    foreach(start IN LISTS zkt_wrap_starts)
      add_test(NAME wrap/${start}/${program} COMMAND ${program} --gtest_filter=${filter})
      set_tests_properties(wrap/${start}/${program} PROPERTIES LABELS wrap TIMEOUT 600
                           ENVIRONMENT ZKT_SIM_CLOCK_START=${start} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endforeach()
  endforeach()
endif()
