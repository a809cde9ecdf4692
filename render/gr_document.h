// Document and page control, the stream-consumer module, the surfaces and the
// band loop of a PDEV: the DDI's document, page, surface and banding entries.
#pragma once

#include "render/gr_pdev.h"

// The stream-consumer module's entries other than its write entry.
typedef HANDLE (*GrSplStartDocFn)(HANDLE printer, DWORD jobId);
typedef void (*GrSplSpoolFn)(HANDLE spool);

constexpr DWORD kGrConsumerPathChars = 260;
// A driver path longer than this is refused for the consumer's path.
constexpr size_t kGrDriverPathMax = 240;

[[nodiscard]] BOOL APIENTRY DrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
[[nodiscard]] BOOL APIENTRY DrvStartPage(SURFOBJ* surface);
[[nodiscard]] BOOL APIENTRY DrvSendPage(SURFOBJ* surface);
[[nodiscard]] BOOL APIENTRY DrvEndDoc(SURFOBJ* surface, FLONG flags);
// The consumer module's full path (the driver folder and the model's consumer
// name) into a buffer of kGrConsumerPathChars characters, with the driver folder
// appended to "PATH" when it is not there. 1, or 0 when no path can be made.
[[nodiscard]] int GrGetConsumerPath(Pdev* pdev, HANDLE printer, WCHAR* path);

[[nodiscard]] HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev);
void APIENTRY DrvDisableSurface(DHPDEV dhpdev);
[[nodiscard]] BOOL APIENTRY DrvStartBanding(SURFOBJ* surface, POINTL* origin);
[[nodiscard]] BOOL APIENTRY DrvNextBand(SURFOBJ* surface, POINTL* origin);
// Rows of one band for a band page of the given size: as many 1-bit rows as fit
// in 300 KB, rounded down to 32 and 32 more, never more than the page.
LONG GrBandHeight(LONG width, LONG pageHeight);

// Marks the caches of the drawing state, the clip and the selected font unknown
// at a page start, so that the page's first drawing call writes its state.
void GrInvalidatePageCaches(Pdev* pdev);
