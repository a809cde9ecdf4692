// Menus from templates: LoadMenuW reads a module's RT_MENU resource and
// LoadMenuIndirectW a template in memory, in the standard form (version 0) or
// the extended one (version 1). Resource bytes are read through the checked
// template reader; a malformed template makes no menu.
#include "platform/user/menu_internal.h"
#include "platform/user/template_reader.h"
#include "platform/user/user_internal.h"

namespace plat::user {

namespace {

constexpr int kMaxDepth = 32;
constexpr WORD kExtendedPopup = 0x01;
constexpr WORD kExtendedLast = 0x80;

// The items of one level of a standard template, up to the item marked MF_END.
bool ReadStandard(TemplateReader& r, HMENU menu, int depth) {
    if (depth > kMaxDepth) return false;
    for (;;) {
        WORD option = r.Word();
        WORD id = (option & MF_POPUP) ? 0 : r.Word();
        std::u16string text = r.Text();
        if (!r.ok()) return false;
        UINT flags = option & ~UINT(MF_END);
        if (option & MF_POPUP) {
            HMENU sub = NewMenu(true);
            if (!ReadStandard(r, sub, depth + 1) ||
                !AppendMenuW(menu, flags, reinterpret_cast<UINT_PTR>(sub), text.c_str())) {
                DestroyMenu(sub);
                return false;
            }
        } else {
            // An item without command and text is a separator.
            if (id == 0 && text.empty() && !(flags & (MF_OWNERDRAW | MF_BITMAP))) flags |= MF_SEPARATOR;
            if (!AppendMenuW(menu, flags & ~UINT(MF_OWNERDRAW | MF_BITMAP), id, text.c_str())) return false;
        }
        if (option & MF_END) return true;
    }
}

// The items of one level of an extended template, up to the one marked last.
bool ReadExtended(TemplateReader& r, HMENU menu, int depth) {
    if (depth > kMaxDepth) return false;
    for (;;) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.fType = r.Dword();
        info.fState = r.Dword();
        info.wID = r.Dword();
        WORD resInfo = r.Word();
        std::u16string text = r.Text();
        r.AlignDword();
        if (!r.ok()) return false;
        info.fType &= ~UINT(MFT_BITMAP | MFT_OWNERDRAW);
        info.dwTypeData = text.empty() ? nullptr : text.data();
        HMENU sub = nullptr;
        if (resInfo & kExtendedPopup) {
            r.Dword();  // the submenu's help id
            sub = NewMenu(true);
            if (!r.ok() || !ReadExtended(r, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = sub;
        }
        if (!InsertMenuItemW(menu, UINT(-1), TRUE, &info)) {
            if (sub) DestroyMenu(sub);
            return false;
        }
        if (resInfo & kExtendedLast) return true;
    }
}

// A menu from a template of a known size (SIZE_MAX when the caller laid it out).
HMENU MenuFromTemplate(const BYTE* data, size_t size) {
    TemplateReader r(data, size);
    WORD version = r.Word(), offset = r.Word();
    if (!r.ok() || version > 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    r.Skip(offset);
    HMENU menu = NewMenu(false);
    bool ok = r.ok() && (version == 0 ? ReadStandard(r, menu, 0) : ReadExtended(r, menu, 0));
    if (!ok) {
        DestroyMenu(menu);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return menu;
}

}  // namespace

}  // namespace plat::user

using namespace plat::user;

PLATAPI HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name) try {
    HRSRC found = FindResourceW(instance, name, RT_MENU);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(instance, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return nullptr;
    return MenuFromTemplate(static_cast<const BYTE*>(data), SizeofResource(instance, found));
} PLAT_GUARD(nullptr)

PLATAPI HMENU WINAPI LoadMenuIndirectW(const void* menuTemplate) try {
    if (!menuTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return MenuFromTemplate(static_cast<const BYTE*>(menuTemplate), SIZE_MAX);
} PLAT_GUARD(nullptr)
