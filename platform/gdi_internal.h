// GDI objects of the process: one table shared by every module and the host, as
// the system keeps them on Windows. Only platform/ includes this.
#pragma once

#include <memory>
#include <vector>

#include "platform/internal.h"

namespace plat::gdi {

struct GdiObject {
    virtual ~GdiObject() = default;
    virtual DWORD type() const = 0;  // OBJ_*
};

// A device-dependent bitmap in the display's format: 32 bits per pixel, BGRX,
// rows top-down without padding.
struct Bitmap : GdiObject {
    LONG width = 0;
    LONG height = 0;
    std::vector<uint32_t> pixels;
    DWORD type() const override { return OBJ_BITMAP; }
};

// Adds an object and answers its new handle (never reused within a process).
HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj);
// The object behind a handle, or null.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h);
// Removes a handle; false when unknown.
bool RemoveObject(HGDIOBJ h);

}  // namespace plat::gdi
