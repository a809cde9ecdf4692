// Stand-ins, overridden by the real definitions wherever those are linked, for what
// module 9's dispatcher and the module 8 dialogs call in the job type, authentication,
// summary and user-size dialogs: each lets the engine go on as if the dialog had no
// hook of its own.
#include "common/settings/settings.h"
#include "ui/dialogs/dlg_job_module.h"
#include "ui/dialogs/dlg_limits.h"

__attribute__((weak)) void DlgBuildSummaryText(SettingsContext*, DialogRecord*, ControlRecord*) {}
