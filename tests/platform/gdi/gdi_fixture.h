// Fixture of the GDI tests: a fresh root, canvases (memory DCs on display
// bitmaps) and the fixture module with icons, cursors and compressed bitmaps.
#pragma once

#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace gditest {

class GdiTest : public testkit::RootTest {
protected:
    void TearDown() override {
        for (auto& c : canvases_) {
            DeleteObject(SelectObject(c.first, c.second));
            DeleteDC(c.first);
        }
        canvases_.clear();
        RootTest::TearDown();
    }

    // A memory DC holding a bitmap of the display's format, filled with a colour.
    HDC Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bm = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bm);
        canvases_.emplace_back(dc, old);
        Fill(dc, RECT{0, 0, width, height}, fill);
        return dc;
    }

    static void Fill(HDC dc, RECT r, COLORREF colour) {
        HBRUSH b = CreateSolidBrush(colour);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }

    // The pixels of a rectangle, row by row.
    static std::vector<COLORREF> Pixels(HDC dc, RECT r) {
        std::vector<COLORREF> out;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) out.push_back(GetPixel(dc, x, y));
        return out;
    }

    static bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

    // Counts the pixels of a rectangle that have a colour.
    static int Count(HDC dc, RECT r, COLORREF colour) {
        int n = 0;
        for (COLORREF c : Pixels(dc, r)) n += c == colour;
        return n;
    }

    // The fixture module (tests/platform/gdi/gdifixture).
    static HMODULE Fixture() {
        static HMODULE module = testkit::BuiltModule("gdifixture.dll", "GdiFixtureModule");
        return module;
    }

    std::vector<std::pair<HDC, HGDIOBJ>> canvases_;
};

}  // namespace gditest
