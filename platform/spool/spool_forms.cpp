// Forms: the standard forms every spooler knows plus those added by users.
// Sizes and printable areas are in thousandths of a millimetre.
#include <sqlite3.h>

#include "platform/spool/spool_internal.h"
#include "platform/machine/sysdb_internal.h"

namespace {

using plat::spool::Packer;
using plat::sysdb::Stmt;

// One spl_form row held by value, so the list can be packed after the database read has ended.
struct Form {
    std::u16string name;
    DWORD flags = 0;
    SIZEL size{};
    RECTL area{};
};

// ReadForm takes these columns by position, so a change of order here must be made there too. The
// trailing space lets callers append their ORDER BY or WHERE clause directly.
constexpr const char* kFormColumns =
    "SELECT name, flags, cx, cy, area_left, area_top, area_right, area_bottom FROM spl_form ";

Form ReadForm(const Stmt& q) {
    Form f;
    f.name = plat::FromUtf8(q.Text(0));
    f.flags = DWORD(q.Int(1));
    f.size = {LONG(q.Int(2)), LONG(q.Int(3))};
    f.area = {LONG(q.Int(4)), LONG(q.Int(5)), LONG(q.Int(6)), LONG(q.Int(7))};
    return f;
}

// Runs twice per call: with a null buffer it only measures, then it fills a buffer of that size.
// The records stand first as an array and the names follow, so with two forms the first name goes
// after 2 * sizeof(FORM_INFO_1W) bytes. Both runs need the same list, or the measured size no
// longer holds.
size_t PackForms(BYTE* buf, const std::vector<Form>& forms) {
    Packer pk(buf, forms.size() * sizeof(FORM_INFO_1W));
    for (size_t i = 0; i < forms.size(); ++i) {
        FORM_INFO_1W fi{};
        fi.Flags = forms[i].flags;
        fi.pName = pk.Str(forms[i].name);
        fi.Size = forms[i].size;
        fi.ImageableArea = forms[i].area;
        // Copied last, because the record must already hold the name pointer that Str returned.
        pk.Put(i * sizeof(FORM_INFO_1W), fi);
    }
    return pk.size();
}

bool Fail(DWORD err) {
    SetLastError(err);
    return false;
}

}  // namespace

PLATAPI BOOL WINAPI EnumFormsW(HANDLE printer, DWORD level, LPBYTE forms, DWORD size, LPDWORD needed,
                               LPDWORD returned) try {
    if (!plat::spool::PrinterOf(printer)) return FALSE;
    if (level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
    *returned = 0;
    std::vector<Form> all;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) -> DWORD {
        Stmt q(db, (std::string(kFormColumns) + "ORDER BY id").c_str());
        while (q.Row()) all.push_back(ReadForm(q));
        // Row() ends the loop on an error as well as after the last row; without this check a
        // partial list would pass for a complete one.
        return q.failed() ? ERROR_CANTREAD : ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    // On a short buffer the caller gets the size in needed, while returned stays 0.
    if (!plat::spool::FitsOrFail(forms, size, PackForms(nullptr, all), needed)) return FALSE;
    PackForms(forms, all);
    *returned = DWORD(all.size());
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE form, DWORD size, LPDWORD needed) try {
    if (!plat::spool::PrinterOf(printer)) return FALSE;
    if (level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!needed) return Fail(ERROR_INVALID_PARAMETER);
    if (!formName || !*formName) return Fail(ERROR_INVALID_FORM_NAME);
    std::vector<Form> one;
    DWORD rc = plat::sysdb::Read([&](sqlite3* db) -> DWORD {
        Stmt q(db, (std::string(kFormColumns) + "WHERE fold = ?1").c_str());
        // Looks up the folded name, the same form of it that AddFormW stores in the fold column.
        q.Bind(1, plat::sysdb::Fold(formName));
        if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_INVALID_FORM_NAME;
        one.push_back(ReadForm(q));
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    if (!plat::spool::FitsOrFail(form, size, PackForms(nullptr, one), needed)) return FALSE;
    PackForms(form, one);
    return TRUE;
} PLAT_GUARD(FALSE)

// Adds a user form (an administrator's change): a new name, a positive size
// and a printable area inside the form.
PLATAPI BOOL WINAPI AddFormW(HANDLE printer, DWORD level, LPBYTE form) try {
    if (!plat::spool::PrinterOf(printer)) return FALSE;
    if (level != 1) return Fail(ERROR_INVALID_LEVEL);
    auto* fi = reinterpret_cast<FORM_INFO_1W*>(form);
    if (!fi || !fi->pName || !*fi->pName) return Fail(ERROR_INVALID_PARAMETER);
    const RECTL& a = fi->ImageableArea;
    // The area may touch the form's edges but not cross them: on a form 210000 wide, right =
    // 210000 passes and 210001 fails. An area with left equal to right is empty and is refused.
    if (fi->Size.cx <= 0 || fi->Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right || a.top >= a.bottom ||
        a.right > fi->Size.cx || a.bottom > fi->Size.cy)
        return Fail(ERROR_INVALID_FORM_SIZE);
    // Comes after the argument checks, so a malformed form reports its own error even to a caller
    // who is no administrator.
    if (!plat::SharedProfile()->admin) return Fail(ERROR_ACCESS_DENIED);
    std::u16string name = fi->pName;
    DWORD rc = plat::sysdb::Write([&](sqlite3* db) -> DWORD {
        Stmt add(db,
                 "INSERT OR IGNORE INTO spl_form(name, fold, flags, cx, cy, area_left, area_top, area_right, "
                 "area_bottom) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        // The caller's Flags are ignored; an added form is stored as FORM_USER.
        add.Bind(1, plat::ToUtf8(name)).Bind(2, plat::sysdb::Fold(name)).Bind(3, int64_t(FORM_USER));
        add.Bind(4, fi->Size.cx).Bind(5, fi->Size.cy).Bind(6, a.left).Bind(7, a.top).Bind(8, a.right).Bind(9, a.bottom);
        if (!add.Run()) return ERROR_CANTWRITE;
        // OR IGNORE lets a conflicting insert succeed without adding a row, so only the change
        // count tells a taken name from a new one.
        return sqlite3_changes(db) ? ERROR_SUCCESS : ERROR_FILE_EXISTS;
    });
    if (rc != ERROR_SUCCESS) return Fail(rc);
    return TRUE;
} PLAT_GUARD(FALSE)
