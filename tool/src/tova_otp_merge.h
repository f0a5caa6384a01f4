/* Merging a configuration's OTP records into a copy of an adapter's OTP
 * records and comparing the result with the adapter's: what the OTP would
 * become, without writing it. Results are the OTP codes of tova_otp.h. */
#ifndef TOVA_OTP_MERGE_H
#define TOVA_OTP_MERGE_H

#include "tova_otp.h"

/* Statuses of the comparison. */
#define OTP_STATUS_NOT_COMPARED 0u
#define OTP_STATUS_UNCHANGED 1u
#define OTP_STATUS_CHANGED 2u
#define OTP_STATUS_REMOVED 3u
#define OTP_STATUS_ADDED 4u

u32 SaveSelectedRecords(OTP_RECORD **working, u32 working_count, OTP_RECORD **config, u32 *config_count);
u32 MergeOtpRecordsArrays(OTP_RECORD **working, u32 *working_count, OTP_RECORD **config, u32 config_count);
u32 RemoveUnwantedOtpRecords(OTP_RECORD **working, u32 working_count, OTP_RECORD **config, u32 config_count);
u32 ElectOtpRecordToMerge(OTP_RECORD **working, u32 working_count, OTP_RECORD **config, u32 config_count,
                          u32 *working_index, u32 *config_index);
u32 MergeOtpRecord(OTP_RECORD **working, OTP_RECORD *record, u32 index, u32 *working_count);
u32 AppendOtpRecord(OTP_RECORD **working, u32 *working_count, OTP_RECORD *record);
u32 ComputeOtpOrderedSectionSize(OTP_RECORD **config, u32 config_count, u32 first, u32 *size);
u32 ElectOtpOrderedSectionToMerge(OTP_RECORD **config, u32 config_count, u32 *section, OTP_RECORD **working,
                                  u32 working_count, u32 *position);
/* Merges the section at the position, or with a score output only rates it. */
u32 MergeOtpOrderedSection(OTP_RECORD **working, u32 *working_count, OTP_RECORD **config, u32 config_count,
                           u32 position, u32 section, u32 *score);
u32 CompareOtpRecordsArrays(OTP_RECORD **device, u32 device_count, OTP_RECORD **working, u32 working_count, u32 *status,
                            u32 status_count);

#endif
