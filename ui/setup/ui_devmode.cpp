// Merging a DEVMODE into a caller's buffer by the smaller sizes.
#include "ui/setup/ui_devmode.h"

#include <cstring>

// Builds the destination's header from two independent comparisons, public size and driver extra,
// then leaves the contents to DmCopyDevmode.
int UiMergeDevmodeBySize(const void* source, const void* reference, void* destination) {
    if (!destination) return -1;
    if (!source) return 0;
    auto* target = static_cast<DEVMODEW*>(destination);
    const auto* from = static_cast<const DEVMODEW*>(source);
    if (!reference) {
        // The destination must have room for the source's full dmSize plus dmDriverExtra.
        std::memmove(destination, source, size_t(from->dmSize) + from->dmDriverExtra);
        return 1;
    }
    const auto* ref = static_cast<const DEVMODEW*>(reference);
    // With source 220/1000 and reference 188/2000, dmSize 188 comes from the reference and
    // dmDriverExtra 1000 from the source.
    const DEVMODEW* bySize = ref->dmSize < from->dmSize ? ref : from;
    const DEVMODEW* byExtra = ref->dmDriverExtra < from->dmDriverExtra ? ref : from;
    WORD specVersion = bySize->dmSpecVersion, size = bySize->dmSize;
    WORD driverVersion = byExtra->dmDriverVersion, extra = byExtra->dmDriverExtra;
    // Written before the copy, since DmCopyDevmode is not passed the reference.
    target->dmSpecVersion = specVersion;
    target->dmSize = size;
    target->dmDriverVersion = driverVersion;
    target->dmDriverExtra = extra;
    return DmCopyDevmode(source, destination) > 0 ? 1 : 0;
}
