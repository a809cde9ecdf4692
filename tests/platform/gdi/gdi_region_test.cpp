// Regions and clipping: combining regions, the clipping calls of device
// contexts, and what window DCs may draw.
#include "tests/platform/gdi/gdi_fixture.h"

namespace gditest {
namespace {

// Checks region arithmetic on bare handles, then the clip region of the DC that Canvas gives, then
// the clips that window DCs start with. The region and canvas tests compare each call's complexity
// code with bounding boxes and single probe points, because a box alone cannot show a hole or a
// missing corner. The window tests share a window class whose procedure stores what its latest
// paint saw in static fields, so a paint must have run before those fields are read.
class Regions : public GdiTest {};

TEST_F(Regions, CombiningTwoOverlappingRectangles) {
    struct Case {
        int mode;
        int complexity;
        RECT box;
        // Expected answers for three probe points: (2,2) lies only in a, (12,12) only in b, and
        // (7,7) in the 5..10 overlap.
        bool inA, inB, inBoth;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, false, false, true},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, true, true, true},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, true, true, false},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, true, false, false},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, true, false, true},
    };
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(15, 15, 5, 5);  // b given the other way round
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // CombineRgn needs an existing region as its destination; the empty one here is
        // overwritten.
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.complexity);
        RECT box;
        EXPECT_EQ(GetRgnBox(r, &box), c.complexity);
        // The box only bounds the result. RGN_DIFF cuts a corner from a, yet the remaining L still
        // reaches 10 on both axes, so its box stays {0, 0, 10, 10}.
        EXPECT_TRUE(EqualRect(&box, &c.box));
        EXPECT_EQ(PtInRegion(r, 2, 2), c.inA);
        EXPECT_EQ(PtInRegion(r, 12, 12), c.inB);
        EXPECT_EQ(PtInRegion(r, 7, 7), c.inBoth);
        EXPECT_FALSE(PtInRegion(r, 12, 2));  // in neither
        DeleteObject(r);
    }
    // The same set built two ways is equal.
    HRGN l = CreateRectRgn(0, 0, 10, 10), split = CreateRectRgn(0, 0, 5, 10), rest = CreateRectRgn(5, 0, 10, 10);
    // The destination may also be a source. The halves meet at x = 5 and merge into one rectangle.
    CombineRgn(split, split, rest, RGN_OR);
    EXPECT_TRUE(EqualRgn(l, split));
    RECT r{9, 9, 20, 20};
    // Right and bottom edges are exclusive, so the two share just the pixel (9,9).
    EXPECT_TRUE(RectInRegion(l, &r));
    OffsetRgn(l, 10, 10);
    EXPECT_TRUE(PtInRegion(l, 19, 19));
    // An empty result is a success with its own code, NULLREGION, distinct from the ERROR that the
    // unknown mode 9 gives below.
    EXPECT_EQ(CombineRgn(l, l, l, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(l, a, b, 9), ERROR);
    for (HRGN h : {a, b, l, split, rest}) EXPECT_TRUE(DeleteObject(h));
}

TEST_F(Regions, ClippingCallsNarrowWhatTheDcDraws) {
    HDC dc = Canvas(10, 10);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_TRUE(Same(box, RECT{0, 0, 10, 10}));
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    // Zero means that no clip region is set, even though GetClipBox has just reported the bitmap's
    // bounds.
    EXPECT_EQ(GetClipRgn(dc, probe), 0);  // none selected
    EXPECT_EQ(IntersectClipRect(dc, 2, 2, 8, 8), SIMPLEREGION);
    // This punches a 2 x 2 hole into the 6 x 6 square. The clip box below stays {2, 2, 8, 8}, so
    // only the probe points reveal the hole.
    EXPECT_EQ(ExcludeClipRect(dc, 4, 4, 6, 6), COMPLEXREGION);
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_TRUE(Same(box, RECT{2, 2, 8, 8}));
    EXPECT_EQ(GetClipRgn(dc, probe), 1);
    EXPECT_TRUE(PtInRegion(probe, 3, 3));
    EXPECT_FALSE(PtInRegion(probe, 5, 5));
    EXPECT_TRUE(PtVisible(dc, 2, 7));
    EXPECT_FALSE(PtVisible(dc, 5, 5));
    Fill(dc, RECT{0, 0, 10, 10}, RGB(255, 0, 0));
    // The fill asks for all 100 pixels but reaches 6 * 6 = 36, less the 2 * 2 = 4 of the hole.
    EXPECT_EQ(Count(dc, RECT{0, 0, 10, 10}, RGB(255, 0, 0)), 36 - 4);
    // Reading pixels outside the clip answers CLR_INVALID.
    EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);
    // A null region removes the clip, which lets the next lines read the hole and confirm that it
    // was never painted.
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));
    // A selected region is copied: changing the program's own leaves the DC's.
    HRGN mine = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(SelectClipRgn(dc, mine), SIMPLEREGION);
    SetRectRgn(mine, 0, 0, 10, 10);
    EXPECT_FALSE(PtVisible(dc, 5, 5));
    // The DC's one-pixel copy moves from (0,0) to (5,5), the point that was invisible just before.
    EXPECT_EQ(OffsetClipRgn(dc, 5, 5), SIMPLEREGION);
    EXPECT_TRUE(PtVisible(dc, 5, 5));
    // A clip region outside the bitmap leaves nothing to draw.
    EXPECT_EQ(IntersectClipRect(dc, 50, 50, 60, 60), NULLREGION);
    // A null region is accepted only with RGN_COPY, where it resets the clip.
    EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_AND), ERROR);
    DeleteObject(mine);
    DeleteObject(probe);
}

class WindowClips : public GdiTest {
protected:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region; without it the window would keep
            // receiving WM_PAINT.
            HDC dc = BeginPaint(h, &ps);
            painted = ps.rcPaint;
            // The clip must be read before EndPaint, which gives the DC back.
            complexity = GetClipBox(dc, &clipBox);
            EndPaint(h, &ps);
            return 0;
        }
        return DefWindowProcW(h, msg, w, l);
    }
    void SetUp() override {
        GdiTest::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = u"ClipProbe";
        RegisterClassW(&wc);
    }
    // Static because the window procedure has no test object to reach. Every window of the class
    // writes here, so the last paint wins.
    static inline RECT painted, clipBox;
    static inline int complexity;
};

TEST_F(WindowClips, PaintingIsClippedToTheUpdateRectangle) {
    HWND w = CreateWindowExW(0, u"ClipProbe", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(w, nullptr);
    // Lets the first full paint finish, so that the update region below holds nothing but part.
    plattest::PumpMessages();
    RECT part{10, 20, 30, 40};
    InvalidateRect(w, &part, FALSE);
    // Sends WM_PAINT straight to the procedure, so the static fields are filled when this returns.
    UpdateWindow(w);
    EXPECT_TRUE(EqualRect(&painted, &part));
    EXPECT_TRUE(EqualRect(&clipBox, &part));
    EXPECT_EQ(complexity, SIMPLEREGION);
    DestroyWindow(w);
}

TEST_F(WindowClips, ClipChildrenLeavesTheChildrenOutAndHiddenWindowsDrawNothing) {
    HWND parent = CreateWindowExW(0, u"ClipProbe", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 80,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"ClipProbe", u"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent, nullptr, nullptr,
                                 nullptr);
    HDC dc = GetDC(parent);
    RECT box;
    // The child removes x and y from 10 up to 30, leaving a frame around a hole.
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_FALSE(PtVisible(dc, 15, 15));
    EXPECT_TRUE(PtVisible(dc, 5, 5));
    ReleaseDC(parent, dc);
    // The child's DC covers its own client area only.
    dc = GetDC(child);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_TRUE(Same(box, RECT{0, 0, 20, 20}));
    ReleaseDC(child, dc);
    ShowWindow(child, SW_HIDE);
    // Fetched again after hiding, so that the DC reflects the window's new state.
    dc = GetDC(child);
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    ReleaseDC(child, dc);
    DestroyWindow(parent);
}

}  // namespace
}  // namespace gditest
