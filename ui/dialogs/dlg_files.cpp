// File kinds of the dialog records, their patterns and the checks of a chosen file.
#include "ui/dialogs/dlg_files.h"

#include "common/system/system.h"

namespace {

constexpr WORD kFileKinds = 0x0100 | 0x0200 | 0x0400 | 0x0800 | 0x1000 | 0x2000 | 0x8000;
constexpr WORD kPictureReference = 0x0400;
constexpr WORD kPresetKinds = 0x0800 | 0x1000;
constexpr WORD kOverlayDialog = 1037;
constexpr int kAnsiPathBytes = 1025;

WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - u'a' + u'A') : c; }

}  // namespace

int DlgIsFileDialogEntry(const DialogRecord* dialog) { return dialog && (dialog->flags & kFileKinds) ? 1 : 0; }

LPCWSTR DlgGetFilePattern(const DialogRecord* dialog) {
    if (!dialog) return u"*.qst";
    if (dialog->flags & kPictureReference) return u"*.bmp";
    if (dialog->id == kOverlayDialog || (dialog->flags & kPresetKinds)) return u"*.qpo";
    return u"*.qst";
}

int DlgMatchesFilePattern(const DialogRecord* dialog, const WCHAR* lastFour) {
    if (!lastFour) return 0;
    LPCWSTR pattern = DlgGetFilePattern(dialog) + 1;  // without its "*"
    if (pattern[0] == u'.' && pattern[1] == u'*' && pattern[2] == 0) return 1;
    for (int i = 0; i < 4; ++i) {
        if (!pattern[i] || !lastFour[i]) return 0;
        if (lastFour[i] != pattern[i] && lastFour[i] != Upper(pattern[i])) return 0;
    }
    return 1;
}

int DlgFileExists(LPCWSTR path) {
    if (!path) return 0;
    char ansi[kAnsiPathBytes] = {};
    if (!CmnWideToAnsi(ansi, path, kAnsiPathBytes)) return 0;
    HFILE file = _lopen(ansi, OF_READ);
    if (file == HFILE_ERROR) return 0;
    _lclose(file);
    return 1;
}
