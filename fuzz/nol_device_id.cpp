// Fuzz target: arbitrary bytes as an IEEE 1284 device-ID string, applied twice to
// one record (the second pass replaces what the first stored).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "statusdata/reply_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    PrnInfoEx record;
    std::memset(&record, 0, sizeof record);
    record.version = NOL_PRNINFOEX_VERSION;
    const char* text = reinterpret_cast<const char*>(data);
    nol::ApplyDeviceId(text, size, &record);
    nol::ApplyDeviceId(text, size, &record);
    nol::ClearList(&record, nol::List::EngineStatus);
    for (nol::Text t : {nol::Text::ModelName, nol::Text::MakerName, nol::Text::Description})
        nol::SetText(&record, t, nullptr);
    return 0;
}
