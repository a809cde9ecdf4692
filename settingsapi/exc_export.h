// What the module's export files share: the export mark and the guard that keeps a
// C++ exception from leaving an export.
#pragma once

#define EXCAPI extern "C" __attribute__((visibility("default")))

// Runs an export's body; a C++ exception that escapes it gives the failure result.
template <class Result, class Body>
Result Guarded(Result failure, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}
