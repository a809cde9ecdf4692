// The one reader of bytes that come from a file the user chose (bitmap headers, colour
// profile headers): every read is checked against the bytes held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

class UiHeadReader {
public:
    UiHeadReader(const BYTE* data, size_t size) : data_(data), size_(data ? size : 0) {}
    bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    bool U8(size_t offset, BYTE* value) const {
        if (!Has(offset, 1)) return false;
        *value = data_[offset];
        return true;
    }
    bool U16(size_t offset, WORD* value) const {
        if (!Has(offset, 2)) return false;
        *value = WORD(data_[offset] | data_[offset + 1] << 8);
        return true;
    }
    bool U32(size_t offset, DWORD* value) const {
        if (!Has(offset, 4)) return false;
        *value = DWORD(data_[offset]) | DWORD(data_[offset + 1]) << 8 | DWORD(data_[offset + 2]) << 16 |
                 DWORD(data_[offset + 3]) << 24;
        return true;
    }

private:
    const BYTE* data_;
    size_t size_;
};
