// The export mark of the module's export files. The module is built without C++
// exceptions and its exports are noexcept: a failure inside answers the export's
// failure result.
#pragma once

#define EXCAPI extern "C" __attribute__((visibility("default")))
