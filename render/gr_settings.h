// The rendering module's own forms of the common library's settings functions.
#pragma once

#include "common/settings/settings.h"

// Merge flags of the rendering module: at PDEV enable and at document start.
constexpr DWORD kGrMergeAtEnable = 0x10008;
constexpr DWORD kGrMergeAtStartDoc = 0x20008;

// Merges a DEVMODE (or none) into the context: the refresh pass of the common
// library as the rendering module runs it (the installed-program state bytes
// are left alone). 1, or 0 when the working copy cannot be allocated.
[[nodiscard]] int GrMergeDevmodeIntoContext(SettingsContext* ctx, const DEVMODEW* devmode, DWORD flags);

// Refreshes the context at document start: printer data, the DEVMODE merged
// again, the job's paper rules and bidirectional state, the job strings that
// escapes placed before the document, the job-control module's user data.
// 1, or 0 when the DEVMODE could not be merged (the document cannot start).
[[nodiscard]] int GrRefreshJobSettings(SettingsContext* ctx, const DEVMODEW* devmode, DWORD flags, HANDLE printer,
                                       DWORD jobId);

// The job's paper rules on the merged settings: sort from the DEVMODE's
// collation, the A4-fit rule and the automatic output-paper rule (each keeps
// what it replaced in its saved output-paper set), then event 37.
void GrApplyJobPaperRules(SettingsContext* ctx);

// Sets or clears the bidirectional-active state byte: from the printer data for
// a served printer or when the device-option INI has no flag for the printer,
// otherwise from the INI.
void GrRefreshBidiState(SettingsContext* ctx);

// A new settings image built as the context's defaults without touching the
// context's own: the printer's stored DEVMODE (its extended block as stored)
// or, for type 3 or without one, default construction. Null without memory.
[[nodiscard]] SettingsBuffer* GrCreateInitialState(SettingsContext* ctx, int type);
