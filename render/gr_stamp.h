// Printed stamps: the text stamp the user chose in the printing preferences,
// drawn over every page it applies to with the device's own fonts.
#pragma once

#include <cstdint>

#include "platform/win32.h"

struct Pdev;
struct SettingsContext;

constexpr size_t kGrStampTextCch = 130;  // the stamp text's 129 bytes and a terminator
constexpr size_t kGrStampFaceCch = 33;   // the font name's 32 bytes and a terminator

// Stamp positions on the page (any other code is the top left).
enum : uint32_t {
    kGrStampCentre = 0,
    kGrStampTopCentre = 2,
    kGrStampTopRight = 4,
    kGrStampBottomLeft = 8,
    kGrStampBottomCentre = 16,
    kGrStampBottomRight = 32,
};

// The text stamp of a job as its stamp entry describes it.
struct GrStamp {
    WCHAR text[kGrStampTextCch];
    WCHAR face[kGrStampFaceCch];
    uint32_t points;    // font size
    uint32_t angle;     // degrees counter-clockwise, 0-359
    uint32_t position;  // one of the position codes
    uint32_t colour;    // 1 red, 2 green, 3 blue, 4 cyan, 5 magenta, 6 yellow, others grey
    uint32_t density;   // percent, 1-100
    uint32_t style;     // 1 bold, 2 italic, 3 bold italic
    uint32_t effect;    // 1 frame, 2 circle, 3 outline; the printed stamp draws the plain text of each
    uint32_t tiled;     // 1 repeated across the page
    uint32_t pageLimit; // 0 every page; 1 the pages from firstPage to lastPage
    uint32_t firstPage, lastPage;
};

// Reads the stamp that the settings switch on (item 60) and select (item 118)
// from the printer's settings INI, leaving the settings as they were. 1 when a
// text stamp with text is to be printed; 0 when the stamp is off, its entry is
// missing or unreadable, or it is no text stamp.
[[nodiscard]] int GrLoadStamp(SettingsContext* ctx, GrStamp* out);

// 1 when the stamp is printed on the page of this number (from 1).
[[nodiscard]] int GrStampOnPage(const GrStamp& stamp, int32_t page);

// The stamp's colour (COLORREF) from its colour code and density.
[[nodiscard]] uint32_t GrStampColour(const GrStamp& stamp);

// The top-left corner of a box of the given size placed on a page of the given
// size by the position code.
POINTL GrStampPlace(uint32_t position, LONG pageWidth, LONG pageHeight, LONG boxWidth, LONG boxHeight);

// Draws the stamp into the page's display list: its font by name, its colour
// and its characters (and frame). 1 when drawn or nothing to draw (a font that
// cannot be measured draws nothing); 0 when a record could not be written.
[[nodiscard]] int GrDrawStamp(Pdev* pdev, const GrStamp& stamp);
