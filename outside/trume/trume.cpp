// Stand-in for the terminal-services module "Trume.dll" of the printer's driver
// package: it tells the driver whether the machine serves several users at once.
//
// A terminal server runs the terminal services without the single-user limit that
// every workstation's remote desktop has: the suite mask holds VER_SUITE_TERMINAL
// and not VER_SUITE_SINGLEUSERTS.
#include "platform/win32.h"

#define TRUMEAPI extern "C" __attribute__((visibility("default")))

namespace {

bool HasSuite(WORD suite) {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.wSuiteMask = suite;
    return VerifyVersionInfoW(&wanted, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_AND)) != FALSE;
}

}  // namespace

// 1 on a terminal server, 0 elsewhere.
TRUMEAPI int _IsTSE_WMICOM_VDLX_Printer_Driver(void) {
    return HasSuite(VER_SUITE_TERMINAL) && !HasSuite(VER_SUITE_SINGLEUSERTS) ? 1 : 0;
}
