// Tokens, SIDs, ACLs, security descriptors and access checks.
#pragma once

#include "platform/win32_types.h"
