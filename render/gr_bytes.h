// Little-endian stores into record space.
#pragma once

#include <cstdint>

inline void GrPut16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

inline void GrPut32(uint8_t* at, uint32_t v) {
    GrPut16(at, v);
    GrPut16(at + 2, v >> 16);
}

// A four-byte record head: opcode and bytes 1-3.
inline void GrPutHead(uint8_t* at, uint8_t op, uint8_t b1, uint8_t b2, uint8_t b3) {
    at[0] = op;
    at[1] = b1;
    at[2] = b2;
    at[3] = b3;
}

// Rounds up to a multiple of 4.
constexpr uint32_t GrRound4(uint32_t v) { return (v + 3) & ~3u; }
