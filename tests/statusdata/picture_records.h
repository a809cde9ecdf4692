// Drawing records of status pictures as tests compare them.
#pragma once

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "statusdata/statusdata.h"

namespace noltest {

constexpr DWORD kCopy = 0x00CC0020;
constexpr DWORD kAnd = 0x008800C6;
constexpr DWORD kOr = 0x00EE0086;

struct Drawn {
    std::string name;
    LONG x;
    LONG y;
    DWORD rop;
    int layer;
    bool operator==(const Drawn&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    const char* rop = d.rop == kCopy ? "copy" : d.rop == kAnd ? "and" : d.rop == kOr ? "or" : "?";
    return os << "{" << d.name << " (" << d.x << ", " << d.y << ") " << rop << " " << d.layer << "}";
}

inline std::vector<Drawn> DrawnRecords(const LayerRecord* records, size_t count) {
    std::vector<Drawn> out;
    for (size_t i = 0; i < count; ++i) {
        const LayerRecord& r = records[i];
        out.push_back({std::string(r.name, strnlen(r.name, sizeof r.name)), r.x, r.y, r.rop, r.layer});
    }
    return out;
}

// A layer of a picture; the drawing list shows an even layer as its mask with
// AND and then its picture with OR, an odd layer as a copy.
struct Layer {
    const char* name;
    LONG x;
    LONG y;
    int layer;
};

inline std::vector<Drawn> Expand(const std::vector<Layer>& layers) {
    std::vector<Drawn> out;
    for (const Layer& l : layers) {
        if (l.layer % 2) {
            out.push_back({l.name, l.x, l.y, kCopy, l.layer});
        } else {
            out.push_back({std::string(l.name) + "_B", l.x, l.y, kAnd, l.layer});
            out.push_back({l.name, l.x, l.y, kOr, l.layer});
        }
    }
    return out;
}

}  // namespace noltest
