// A byte buffer on the global heap that grows in whole steps, with a position
// for writing, reading and deleting. Its block can be handed to a caller.
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace nol {

class GrowBuffer {
public:
    enum class Origin { Begin, Current, End };

    GrowBuffer() = default;
    ~GrowBuffer() { Destroy(); }
    GrowBuffer(const GrowBuffer&) = delete;
    GrowBuffer& operator=(const GrowBuffer&) = delete;

    // Starts afresh with the growth step and `steps` steps allocated at once (none
    // for 0). False for a zero step or without memory; the buffer is then empty.
    [[nodiscard]] bool Create(size_t step, size_t steps);
    // Writes at the position, growing the block by whole steps as needed; raises the
    // used size to the end of the data when that lies beyond it and advances the
    // position. False (nothing changed) without memory or for a size that overflows.
    [[nodiscard]] bool Write(const void* data, size_t n);
    // The next n bytes when they lie within the used size (the position advances
    // past them); null otherwise.
    void* Read(size_t n);
    // Moves the position from the start, the position or the used size; a target
    // outside 0 to the used size is refused and the position kept.
    bool Seek(ptrdiff_t offset, Origin origin);
    // Removes n bytes at the position and moves the rest down; refused when fewer
    // than n bytes follow the position.
    bool Delete(size_t n);
    // Hands the block over (null when none); the buffer becomes empty but keeps
    // its step.
    [[nodiscard]] void* Detach();
    // Frees the block; the buffer becomes empty.
    void Destroy();

    BYTE* Data() const { return data_; }
    size_t Used() const { return used_; }
    size_t Position() const { return position_; }
    size_t Capacity() const { return capacity_; }
    size_t Step() const { return step_; }

private:
    bool Reserve(size_t end);

    size_t step_ = 0;
    size_t used_ = 0;
    size_t position_ = 0;
    size_t capacity_ = 0;
    BYTE* data_ = nullptr;
};

}  // namespace nol
