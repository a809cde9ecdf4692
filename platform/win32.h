// The Win32 subset that the driver modules call. Include this one header.
#pragma once

#include "platform/win32_types.h"
#include "platform/win32_kernel.h"
#include "platform/win32_file.h"
#include "platform/win32_profile.h"
#include "platform/win32_nls.h"
#include "platform/win32_version.h"
#include "platform/win32_sync.h"
#include "platform/win32_module.h"
#include "platform/win32_security.h"
#include "platform/win32_registry.h"
#include "platform/win32_spool.h"
#include "platform/win32_lfile.h"
#include "platform/win32_gdi.h"
#include "platform/win32_resource.h"
#include "platform/win32_user.h"
#include "platform/win32_comctl.h"
