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
// 1, or 0 when the refresh could not be made.
[[nodiscard]] int GrRefreshJobSettings(SettingsContext* ctx, const DEVMODEW* devmode, DWORD flags, HANDLE printer,
                                       DWORD jobId);
