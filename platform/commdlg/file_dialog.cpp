// The common file dialogs in the old style, played by the test script. With a
// template the dialog is made from it: the file-name edit (1152), the file list
// (1120), the folder list (1121: the drive root, then one line per folder down to
// the current one, which is selected) and the file-type list (1136). The hook, when
// enabled, sees every message first (WM_INITDIALOG with the OPENFILENAMEW as its
// lParam) and answers TRUE to keep the dialog's own processing out. The queued
// steps of the script are a person's actions: type into the edit, click a folder
// line, pick a file type, press a button. When the steps run out while the dialog
// is open, the person presses Cancel.
#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/testing.h"
#include "platform/user/user_internal.h"

namespace {

constexpr int kEdit = edt1;       // 1152
constexpr int kFileList = lst1;   // 1120
constexpr int kFolderList = lst2; // 1121
constexpr int kTypeList = cmb1;   // 1136
// Posted to the dialog for the next step of the script; the hook never sees it.
constexpr UINT kStepMessage = WM_USER + 0x3F0;

enum class StepKind { Edit, FolderLine, Type, Button };
struct Step {
    StepKind kind;
    std::u16string text;
    int number = 0;
};

struct State {
    std::deque<Step> steps;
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

bool HasWildcard(const std::u16string& s) { return s.find_first_of(u"*?") != std::u16string::npos; }

bool IsFolder(const std::u16string& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Length of the root of a full path: "C:\" (3) or "\\server\share\" ; 0 when the
// path is not full.
size_t RootLength(const std::u16string& p) {
    if (p.size() >= 3 && p[1] == u':' && p[2] == u'\\') return 3;
    if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
        size_t server = p.find(u'\\', 2);
        if (server == std::u16string::npos) return 0;
        size_t share = p.find(u'\\', server + 1);
        return share == std::u16string::npos ? p.size() : share + 1;
    }
    return 0;
}

// The path with "." and ".." resolved and no trailing backslash (a root keeps its own).
std::u16string Normalise(const std::u16string& path) {
    size_t root = RootLength(path);
    if (!root) return path;
    std::u16string out = path.substr(0, root);
    if (out.back() != u'\\') out += u'\\';
    std::vector<std::u16string> parts;
    size_t i = root;
    while (i <= path.size()) {
        size_t j = path.find(u'\\', i);
        if (j == std::u16string::npos) j = path.size();
        std::u16string part = path.substr(i, j - i);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    for (size_t k = 0; k < parts.size(); ++k) out += (k ? u"\\" : u"") + parts[k];
    return out;
}

// The filter pairs of the block: (description, pattern).
std::vector<std::pair<std::u16string, std::u16string>> FilterPairs(LPCWSTR filter) {
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    if (!filter) return pairs;
    for (LPCWSTR p = filter; *p;) {
        std::u16string description = p;
        p += description.size() + 1;
        std::u16string pattern = p;
        pairs.emplace_back(description, pattern);
        if (!*p) break;
        p += pattern.size() + 1;
    }
    return pairs;
}

// One running dialog: the caller's block, its window (null without a template) and
// what the dialog itself keeps.
struct Session {
    LPOPENFILENAMEW ofn = nullptr;
    bool save = false;
    HWND dialog = nullptr;
    bool done = false;
    BOOL result = FALSE;
    std::u16string folder;  // current folder, full, no trailing backslash but a root's
    std::u16string filter;  // the pattern the file list shows
    // Without a window the controls are these.
    std::u16string edit;
    int type = 0;

    std::u16string Edit() const {
        if (!dialog) return edit;
        WCHAR buf[1025] = {};
        GetDlgItemTextW(dialog, kEdit, buf, 1025);
        return buf;
    }
    void SetEdit(const std::u16string& text) {
        if (dialog)
            SetDlgItemTextW(dialog, kEdit, text.c_str());
        else
            edit = text;
    }
    int Type() const {
        if (!dialog) return type;
        LRESULT i = SendDlgItemMessageW(dialog, kTypeList, CB_GETCURSEL, 0, 0);
        return i == CB_ERR ? 0 : int(i);
    }
    void End(BOOL r) {
        done = true;
        result = r;
        if (dialog) EndDialog(dialog, r);
    }
};
thread_local std::vector<Session*> t_sessions;

Session* SessionOf(HWND h) {
    for (auto it = t_sessions.rbegin(); it != t_sessions.rend(); ++it)
        if ((*it)->dialog == h) return *it;
    // The dialog's first messages come before its window is known.
    if (!t_sessions.empty() && !t_sessions.back()->dialog) return t_sessions.back();
    return nullptr;
}

// Fills the folder list (root, then each folder down to the current one, selected)
// and the file list (the current folder's files that match the filter).
void ShowFolder(Session& s) {
    if (!s.dialog) return;
    if (HWND list = GetDlgItem(s.dialog, kFolderList)) {
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        size_t root = RootLength(s.folder);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.folder.substr(0, root).c_str()));
        for (size_t i = root; i < s.folder.size();) {
            size_t j = s.folder.find(u'\\', i);
            if (j == std::u16string::npos) j = s.folder.size();
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.folder.substr(i, j - i).c_str()));
            i = j + 1;
        }
        SendMessageW(list, LB_SETCURSEL, WPARAM(SendMessageW(list, LB_GETCOUNT, 0, 0) - 1), 0);
    }
    if (HWND files = GetDlgItem(s.dialog, kFileList)) {
        SendMessageW(files, LB_RESETCONTENT, 0, 0);
        std::u16string pattern = s.folder + (s.folder.back() == u'\\' ? u"" : u"\\") + s.filter;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(pattern.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    SendMessageW(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
    }
}

// Writes the answer into the caller's buffer; false (with FNERR_BUFFERTOOSMALL and the
// size needed in the buffer's first word) when it does not fit.
bool StoreAnswer(Session& s, const std::u16string& answer, size_t nameOffset) {
    LPOPENFILENAMEW ofn = s.ofn;
    if (!ofn->lpstrFile || answer.size() + 1 > ofn->nMaxFile) {
        if (ofn->lpstrFile && ofn->nMaxFile >= 2)
            *reinterpret_cast<WORD*>(ofn->lpstrFile) = WORD(std::min<size_t>(answer.size() + 1, 0xFFFF));
        TheState().error = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(ofn->lpstrFile, answer.c_str(), (answer.size() + 1) * sizeof(WCHAR));
    ofn->nFileOffset = WORD(nameOffset);
    size_t dot = answer.find_last_of(u'.');
    ofn->nFileExtension =
        WORD(dot == std::u16string::npos || dot < nameOffset ? answer.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
        lstrcpynW(ofn->lpstrFileTitle, answer.c_str() + nameOffset, int(ofn->nMaxFileTitle));
    ofn->nFilterIndex = DWORD(s.Type() + 1);
    return true;
}

// The dialog's own answer to OK: a wildcard becomes the filter, a folder becomes the
// current folder, anything else is the chosen file (several with
// OFN_ALLOWMULTISELECT), and the dialog ends.
void DefaultOk(Session& s) {
    std::u16string text = s.Edit();
    while (!text.empty() && text.back() == u' ') text.pop_back();
    while (!text.empty() && text.front() == u' ') text.erase(0, 1);
    if (text.empty()) return;
    if (HasWildcard(text)) {
        s.filter = text;
        ShowFolder(s);
        return;
    }
    LPOPENFILENAMEW ofn = s.ofn;
    if ((ofn->Flags & OFN_ALLOWMULTISELECT) && text.find(u' ') != std::u16string::npos) {
        // The folder, then each name preceded by a blank.
        std::u16string answer = s.folder;
        size_t offset = answer.size() + 1;
        for (size_t i = 0; i < text.size();) {
            size_t j = text.find(u' ', i);
            if (j == std::u16string::npos) j = text.size();
            if (j > i) answer += u" " + text.substr(i, j - i);
            i = j + 1;
        }
        if (StoreAnswer(s, answer, offset))
            s.End(TRUE);
        else
            s.End(FALSE);
        return;
    }
    std::u16string path;
    if (RootLength(text))
        path = text;
    else if (text[0] == u'\\')
        path = s.folder.substr(0, RootLength(s.folder)) + text.substr(1);
    else
        path = s.folder + (s.folder.back() == u'\\' ? u"" : u"\\") + text;
    path = Normalise(path);
    if (IsFolder(path)) {
        s.folder = path;
        s.SetEdit(s.filter);
        ShowFolder(s);
        return;
    }
    size_t name = path.find_last_of(u'\\') + 1;
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && path.find(u'.', name) == std::u16string::npos)
        path += u"." + std::u16string(ofn->lpstrDefExt).substr(0, 3);
    s.End(StoreAnswer(s, path, name) ? TRUE : FALSE);
}

// The dialog's own answer to a new file type: its pattern becomes the filter.
void DefaultTypeChange(Session& s) {
    auto pairs = FilterPairs(s.ofn->lpstrFilter);
    int type = s.Type();
    if (type < 0 || size_t(type) >= pairs.size()) return;
    s.filter = pairs[size_t(type)].second;
    ShowFolder(s);
}

UINT_PTR CallHook(Session& s, HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    LPOPENFILENAMEW ofn = s.ofn;
    if (!(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return 0;
    return ofn->lpfnHook(h, msg, wParam, lParam);
}

// Takes the next step of the script; false when there is none.
bool NextStep(Step* step) {
    State& st = TheState();
    if (st.steps.empty()) return false;
    *step = st.steps.front();
    st.steps.pop_front();
    return true;
}

// Does one step of the person in the open dialog.
void DoStep(Session& s, const Step& step) {
    HWND h = s.dialog;
    switch (step.kind) {
    case StepKind::Edit:
        s.SetEdit(step.text);
        break;
    case StepKind::FolderLine:
        if (HWND list = GetDlgItem(h, kFolderList)) plattest::PickList(list, step.number);
        break;
    case StepKind::Type:
        if (HWND combo = GetDlgItem(h, kTypeList)) plattest::PickCombo(combo, step.number);
        break;
    case StepKind::Button:
        if (HWND button = GetDlgItem(h, step.number))
            SendMessageW(button, BM_CLICK, 0, 0);
        else
            SendMessageW(h, WM_COMMAND, MAKEWPARAM(step.number, BN_CLICKED), 0);
        break;
    }
}

INT_PTR CALLBACK TemplateProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    Session* s = SessionOf(h);
    if (!s) return FALSE;
    if (!s->dialog) s->dialog = h;
    if (msg == kStepMessage) {
        Step step;
        if (s->done) return TRUE;
        if (!NextStep(&step)) {
            SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else {
            DoStep(*s, step);
        }
        if (!s->done) PostMessageW(h, kStepMessage, 0, 0);
        return TRUE;
    }
    if (msg == WM_INITDIALOG) {
        // The dialog's controls show the block before the hook sees it.
        for (const auto& pair : FilterPairs(s->ofn->lpstrFilter))
            SendDlgItemMessageW(h, kTypeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pair.first.c_str()));
        DWORD index = s->ofn->nFilterIndex ? s->ofn->nFilterIndex - 1 : 0;
        SendDlgItemMessageW(h, kTypeList, CB_SETCURSEL, index, 0);
        SetDlgItemTextW(h, kEdit, s->edit.c_str());
        ShowFolder(*s);
        CallHook(*s, h, msg, wParam, reinterpret_cast<LPARAM>(s->ofn));
        PostMessageW(h, kStepMessage, 0, 0);
        return TRUE;
    }
    UINT_PTR hooked = CallHook(*s, h, msg, wParam, lParam);
    if (hooked || msg != WM_COMMAND) return hooked ? TRUE : FALSE;
    if (s->done) return TRUE;
    switch (LOWORD(wParam)) {
    case IDOK:
        DefaultOk(*s);
        return TRUE;
    case IDCANCEL:
        s->End(FALSE);
        return TRUE;
    case kTypeList:
        if (HIWORD(wParam) == CBN_SELCHANGE) DefaultTypeChange(*s);
        return TRUE;
    default:
        return FALSE;
    }
}

// Without a template there is no window: the steps act on the session alone.
BOOL RunWithoutTemplate(Session& s) {
    Step step;
    while (!s.done && NextStep(&step)) {
        switch (step.kind) {
        case StepKind::Edit:
            s.edit = step.text;
            break;
        case StepKind::FolderLine:
            break;
        case StepKind::Type:
            s.type = step.number;
            DefaultTypeChange(s);
            break;
        case StepKind::Button:
            if (step.number == IDOK) DefaultOk(s);
            if (step.number == IDCANCEL) s.End(FALSE);
            break;
        }
    }
    return s.done ? s.result : FALSE;
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
    State& st = TheState();
    st.error = 0;
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
        st.error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    st.log.push_back(plattest::FileDialogRecord{save, *ofn, nullptr});
    Session s;
    s.ofn = ofn;
    s.save = save;
    // The first folder: the initial folder when it exists, else the current one.
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && IsFolder(Normalise(ofn->lpstrInitialDir))) {
        s.folder = Normalise(ofn->lpstrInitialDir);
    } else {
        WCHAR current[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, current);
        s.folder = Normalise(current);
    }
    if (s.folder.empty()) s.folder = u"C:\\";
    auto pairs = FilterPairs(ofn->lpstrFilter);
    DWORD index = ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0;
    s.type = int(index);
    s.filter = index < pairs.size() ? pairs[index].second : u"*.*";
    s.edit = ofn->lpstrFile ? ofn->lpstrFile : u"";
    if (HasWildcard(s.edit)) s.filter = s.edit;
    if (!(ofn->Flags & OFN_ENABLETEMPLATE)) return RunWithoutTemplate(s);
    if (!ofn->hInstance) {
        st.error = CDERR_NOHINSTANCE;
        return FALSE;
    }
    if (!ofn->lpTemplateName) {
        st.error = CDERR_NOTEMPLATE;
        return FALSE;
    }
    t_sessions.push_back(&s);
    INT_PTR r = DialogBoxParamW(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner, &TemplateProc,
                                reinterpret_cast<LPARAM>(ofn));
    t_sessions.pop_back();
    TheState().log.back().dialog = s.dialog;
    if (r == -1) {
        if (!TheState().error) TheState().error = CDERR_FINDRESFAILURE;
        return FALSE;
    }
    return r == TRUE ? TRUE : FALSE;
}

void Queue(Step step) { TheState().steps.push_back(std::move(step)); }

}  // namespace

PLATAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) try { return Run(ofn, false); } PLAT_GUARD(FALSE)
PLATAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) try { return Run(ofn, true); } PLAT_GUARD(FALSE)
PLATAPI DWORD WINAPI CommDlgExtendedError(void) try { return TheState().error; } PLAT_GUARD(0)
PLATAPI void WINAPI PlatQueueFileDialogPath(LPCWSTR path) try {
    Queue(Step{StepKind::Edit, path ? path : u""});
    Queue(Step{StepKind::Button, {}, IDOK});
} PLAT_GUARD()

namespace plattest {

PLATTEST void QueueFileDialogAnswer(const std::u16string& path) { PlatQueueFileDialogPath(path.c_str()); }
PLATTEST void QueueFileDialogCancel() { Queue(Step{StepKind::Button, {}, IDCANCEL}); }
PLATTEST void QueueFileDialogEdit(const std::u16string& text) { Queue(Step{StepKind::Edit, text}); }
PLATTEST void QueueFileDialogFolderLine(int line) { Queue(Step{StepKind::FolderLine, {}, line}); }
PLATTEST void QueueFileDialogType(int index) { Queue(Step{StepKind::Type, {}, index}); }
PLATTEST void QueueFileDialogButton(int id) { Queue(Step{StepKind::Button, {}, id}); }
PLATTEST std::vector<FileDialogRecord> FileDialogLog() { return TheState().log; }

}  // namespace plattest
