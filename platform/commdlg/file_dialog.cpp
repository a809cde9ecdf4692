// The common file dialogs, answered by the test script. With a template and a
// hook (the old style) the template runs as a modal dialog: the hook sees
// WM_INITDIALOG with the OPENFILENAMEW, then the OK command with the answer in
// the file-name edit (edt1), and may refuse it; a refused answer makes way for
// the next queued one, or for Cancel.
#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/testing.h"
#include "platform/user/user_internal.h"

namespace {

struct Answer {
    bool cancel;
    std::u16string path;
};

struct State {
    std::deque<Answer> answers;
    std::vector<plattest::FileDialogRecord> log;
    DWORD error = 0;
};
State& TheState() {
    static auto* s = new State;
    return *s;
}

const bool g_reset = [] {
    plat::OnRootChange([] { TheState() = State{}; });
    return true;
}();

Answer NextAnswer() {
    State& s = TheState();
    if (s.answers.empty()) return Answer{true, {}};
    Answer a = s.answers.front();
    s.answers.pop_front();
    return a;
}

// Stores the chosen path in the caller's buffer; false (with the extended
// error) when it does not fit.
bool StorePath(LPOPENFILENAMEW ofn, std::u16string path) {
    if (path.find(u'\\') == std::u16string::npos && ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        std::u16string dir = ofn->lpstrInitialDir;
        if (dir.back() != u'\\') dir += u'\\';
        path = dir + path;
    }
    size_t slash = path.find_last_of(u'\\');
    size_t name = slash == std::u16string::npos ? 0 : slash + 1;
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && path.find(u'.', name) == std::u16string::npos)
        path += u"." + std::u16string(ofn->lpstrDefExt).substr(0, 3);
    if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile) {
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // The buffer's first word tells the size needed.
            *reinterpret_cast<WORD*>(ofn->lpstrFile) = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
        }
        TheState().error = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    ofn->nFileOffset = WORD(name);
    size_t dot = path.find_last_of(u'.');
    ofn->nFileExtension = WORD(dot == std::u16string::npos || dot < name ? path.size() : dot + 1);
    return true;
}

struct Running {
    LPOPENFILENAMEW ofn;
    HWND dialog;
};
thread_local std::vector<Running> t_running;

LPOPENFILENAMEW OfnOf(HWND h) {
    for (auto& r : t_running)
        if (r.dialog == h || r.dialog == nullptr) return r.ofn;
    return nullptr;
}

void Offer(HWND h, LPOPENFILENAMEW ofn) {
    Answer a = NextAnswer();
    if (a.cancel) {
        PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    (void)ofn;
    SetDlgItemTextW(h, edt1, a.path.c_str());
    PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

INT_PTR CALLBACK TemplateProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    LPOPENFILENAMEW ofn = OfnOf(h);
    if (!ofn) return FALSE;
    if (!t_running.empty() && !t_running.back().dialog) t_running.back().dialog = h;
    UINT_PTR hooked = 0;
    if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook)
        hooked = ofn->lpfnHook(h, msg, wParam, msg == WM_INITDIALOG ? reinterpret_cast<LPARAM>(ofn) : lParam);
    if (msg == WM_INITDIALOG) {
        Offer(h, ofn);
        return TRUE;
    }
    if (msg != WM_COMMAND || hooked) {
        if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) Offer(h, ofn);  // refused: the next answer, or Cancel
        return hooked ? TRUE : FALSE;
    }
    if (LOWORD(wParam) == IDOK) {
        WCHAR buf[1025];
        GetDlgItemTextW(h, edt1, buf, 1025);
        if (!StorePath(ofn, buf)) {
            EndDialog(h, FALSE);
            return TRUE;
        }
        EndDialog(h, TRUE);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(h, FALSE);
        return TRUE;
    }
    return FALSE;
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
    State& s = TheState();
    s.error = 0;
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
        s.error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    plattest::FileDialogRecord record{save, *ofn, nullptr};
    s.log.push_back(record);
    if (!(ofn->Flags & OFN_ENABLETEMPLATE)) {
        Answer a = NextAnswer();
        return !a.cancel && StorePath(ofn, a.path) ? TRUE : FALSE;
    }
    if (!ofn->hInstance || !ofn->lpTemplateName) {
        s.error = CDERR_NOHINSTANCE;
        return FALSE;
    }
    t_running.push_back(Running{ofn, nullptr});
    INT_PTR r = DialogBoxParamW(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner, &TemplateProc,
                                reinterpret_cast<LPARAM>(ofn));
    s.log.back().dialog = t_running.back().dialog;
    t_running.pop_back();
    if (r == -1) {
        s.error = CDERR_FINDRESFAILURE;
        return FALSE;
    }
    return r == TRUE ? TRUE : FALSE;
}

}  // namespace

PLATAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) try { return Run(ofn, false); } PLAT_GUARD(FALSE)
PLATAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) try { return Run(ofn, true); } PLAT_GUARD(FALSE)
PLATAPI DWORD WINAPI CommDlgExtendedError(void) try { return TheState().error; } PLAT_GUARD(0)

namespace plattest {

PLATTEST void QueueFileDialogAnswer(const std::u16string& path) { TheState().answers.push_back(Answer{false, path}); }
PLATTEST void QueueFileDialogCancel() { TheState().answers.push_back(Answer{true, {}}); }
PLATTEST std::vector<FileDialogRecord> FileDialogLog() { return TheState().log; }

}  // namespace plattest
