// Helpers of the printer set-up that only its own files and tests use.
#pragma once

// The common folder that the driver's registry names ("_VDLXDirectory") is set, exists
// and is another folder than "_vdlx" of the system drive, compared as whole paths.
bool InstRegistryFolderReplacesDefault(void);
