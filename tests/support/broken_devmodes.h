// The ways a DEVMODE kept outside a program (in the spooler's store, say) is not
// one whole, made from a whole one: cut to 10 bytes, dmSize or dmDriverExtra
// 0xFFFF, all zeros, random bytes of its size.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace testkit {

struct BrokenDevmode {
    const char* what;
    std::string bytes;
};

inline std::vector<BrokenDevmode> BrokenDevmodes(const std::string& whole) {
    auto withSize = [&whole](size_t at) {
        std::string b = whole;
        b[at] = b[at + 1] = char(0xFF);
        return b;
    };
    std::mt19937 noise(11);
    std::string random(whole.size(), '\0');
    for (char& c : random) c = char(noise());
    return {
        {"cut to 10 bytes", whole.substr(0, 10)},
        {"dmSize 0xFFFF", withSize(offsetof(DEVMODEW, dmSize))},
        {"dmDriverExtra 0xFFFF", withSize(offsetof(DEVMODEW, dmDriverExtra))},
        {"all zeros", std::string(whole.size(), '\0')},
        {"random bytes", random},
    };
}

}  // namespace testkit
