// Fuzz target: arbitrary bytes as an IEEE 1284 device-ID string, applied twice to
// one record (the second pass replaces what the first stored).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "statusdata/reply_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    PrnInfoEx record;
    std::memset(&record, 0, sizeof record);
    record.version = NOL_PRNINFOEX_VERSION;
    const char* text = reinterpret_cast<const char*>(data);
    nol::ApplyDeviceId(text, size, &record);
    nol::ApplyDeviceId(text, size, &record);
    nol::FreeRecordContents(&record);
    return 0;
}
