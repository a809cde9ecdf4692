// The growing global-heap buffer behind the layer list and the drawing list.
#include "statusdata/grow_buffer.h"

#include <cstring>

namespace nol {

bool GrowBuffer::Create(size_t step, size_t steps) {
    Destroy();
    if (step == 0) return false;
    step_ = step;
    if (steps == 0) return true;
    size_t bytes = 0;
    if (__builtin_mul_overflow(step, steps, &bytes)) return false;
    data_ = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes));
    if (!data_) return false;
    capacity_ = bytes;
    return true;
}

// Grows the block by whole steps until it holds `end` bytes.
bool GrowBuffer::Reserve(size_t end) {
    if (end <= capacity_) return true;
    if (step_ == 0) return false;
    const size_t missing = end - capacity_;
    const size_t steps = missing / step_ + (missing % step_ != 0);
    size_t grow = 0;
    size_t bytes = 0;
    if (__builtin_mul_overflow(steps, step_, &grow) || __builtin_add_overflow(capacity_, grow, &bytes)) return false;
    // A fixed block may have to move to grow.
    void* block = data_ ? GlobalReAlloc(data_, bytes, GMEM_MOVEABLE) : GlobalAlloc(GMEM_FIXED, bytes);
    if (!block) return false;
    data_ = static_cast<BYTE*>(block);
    capacity_ = bytes;
    return true;
}

bool GrowBuffer::Write(const void* data, size_t n) {
    if (n == 0) return true;
    if (!data) return false;
    size_t end = 0;
    if (__builtin_add_overflow(position_, n, &end) || !Reserve(end)) return false;
    std::memmove(data_ + position_, data, n);
    position_ = end;
    if (end > used_) used_ = end;
    return true;
}

void* GrowBuffer::Read(size_t n) {
    if (n > used_ - position_) return nullptr;
    void* at = data_ + position_;
    position_ += n;
    return at;
}

bool GrowBuffer::Seek(ptrdiff_t offset, Origin origin) {
    size_t base = origin == Origin::Begin ? 0 : origin == Origin::Current ? position_ : used_;
    // Signed arithmetic on sizes that fit ptrdiff_t (a block never exceeds it).
    const auto from = static_cast<ptrdiff_t>(base);
    ptrdiff_t target = 0;
    if (__builtin_add_overflow(from, offset, &target) || target < 0 || static_cast<size_t>(target) > used_)
        return false;
    position_ = static_cast<size_t>(target);
    return true;
}

bool GrowBuffer::Delete(size_t n) {
    if (n > used_ - position_) return false;
    if (n == 0) return true;
    std::memmove(data_ + position_, data_ + position_ + n, used_ - position_ - n);
    used_ -= n;
    return true;
}

void* GrowBuffer::Detach() {
    void* block = data_;
    data_ = nullptr;
    capacity_ = used_ = position_ = 0;
    return block;
}

void GrowBuffer::Destroy() {
    if (data_) GlobalFree(data_);
    data_ = nullptr;
    capacity_ = used_ = position_ = 0;
}

}  // namespace nol
