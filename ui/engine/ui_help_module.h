// The help resource module: the module of localised strings that the document
// events hand to the rendering module. It lies in the driver folder under the
// name the printer data "HelpFileName" gives, with the extension "dll".
#pragma once

#include "platform/win32.h"

// The help resource module of the printer: *module when it is already loaded;
// otherwise loaded from the driver folder and kept in *module. Only a bare file
// name is taken from the printer data (no path separator, drive or ".."); null
// when the value is missing or not bare, the path does not fit or the module
// cannot be loaded. The caller frees the module.
HMODULE UiLoadHelpResourceModule(HANDLE printer, HMODULE* module);
// String id of the help resource module into buffer (cch characters with the
// terminator; a longer text is cut): the buffer is emptied first and filled only
// when the module loads. Answers the characters copied (0 when none).
int UiLoadHelpResourceString(HANDLE printer, HMODULE* module, UINT id, LPWSTR buffer, int cch);
