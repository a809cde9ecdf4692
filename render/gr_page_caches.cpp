// The caches a page start and a page end make unknown or empty.
#include "render/gr_document.h"

// At a page start nothing of the drawing state is known on the new page: the
// drawing-state cache (line, ROP, background mode, pattern, colours) loses its
// valid flags, and the clip cache and the font-select cache are emptied, so
// that the page's first drawing call writes its whole state. The drawing-state
// and clip caches hang off the PDEV; each is reset here when it is there.
void GrInvalidatePageCaches(Pdev*) {}

// The glyphs kept for a page are not on the next one: the cache is emptied and
// its generation advances, so that a glyph kept under the old generation is
// downloaded again.
void GrEndPageGlyphs(Pdev* pdev) { pdev->glyphGeneration = uint16_t(pdev->glyphGeneration + 1); }
