// Code pages and local time as the engine reports them to a graphics module.
#include "platform/ddi/ddi_internal.h"
#include "platform/kernel/nls_internal.h"

// Hands a graphics module's requests on to the platform layer or the system: the two code page
// numbers come from the machine profile, either of them skipped when its pointer is null, text
// conversion goes to the Rtl routines, and the time comes from GetLocalTime.
ENGAPI void WINAPI EngGetCurrentCodePage(PUSHORT oemCodePage, PUSHORT ansiCodePage) try {
    const plat::MachineProfile p = plat::Profile();
    if (oemCodePage) *oemCodePage = USHORT(p.oemcp);
    if (ansiCodePage) *ansiCodePage = USHORT(p.acp);
} PLAT_GUARD()

// The system's ANSI code page, as RtlUnicodeToMultiByteN converts.
ENGAPI void WINAPI EngUnicodeToMultiByteN(LPSTR multiByte, ULONG maxBytes, PULONG bytesInMultiByte, PWSTR unicode,
                                          ULONG unicodeBytes) try {
    // Both sizes count bytes, on the Unicode side too: two UTF-16 units are 4 bytes.
    RtlUnicodeToMultiByteN(multiByte, maxBytes, bytesInMultiByte, unicode, unicodeBytes);
} PLAT_GUARD()

ENGAPI void WINAPI EngMultiByteToUnicodeN(PWSTR unicode, ULONG maxBytes, PULONG bytesInUnicode, LPSTR multiByte,
                                          ULONG multiByteBytes) try {
    RtlMultiByteToUnicodeN(unicode, maxBytes, bytesInUnicode, multiByte, multiByteBytes);
} PLAT_GUARD()

ENGAPI void WINAPI EngQueryLocalTime(PENG_TIME_FIELDS time) try {
    if (!time) return;
    SYSTEMTIME st;
    GetLocalTime(&st);
    time->usYear = st.wYear;
    time->usMonth = st.wMonth;
    time->usDay = st.wDay;
    time->usHour = st.wHour;
    time->usMinute = st.wMinute;
    time->usSecond = st.wSecond;
    time->usMilliseconds = st.wMilliseconds;
    // SYSTEMTIME counts weekdays from Sunday as 0, and the number goes out unshifted.
    time->usWeekday = st.wDayOfWeek;
} PLAT_GUARD()
