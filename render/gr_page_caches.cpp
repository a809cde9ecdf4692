// The caches a page start makes unknown.
#include "render/gr_document.h"
#include "render/gr_draw.h"
#include "render/gr_text.h"

// At a page start nothing of the drawing state is known on the new page: the
// drawing-state cache (line, ROP, background mode, pattern, colours) loses its
// valid flags, and the clip cache and the font-select cache are emptied, so
// that the page's first drawing call writes its whole state.
void GrInvalidatePageCaches(Pdev* pdev) {
    GrResetDrawingCaches(pdev);
    GrForgetFont(pdev);
}
