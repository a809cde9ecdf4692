// The registry on the system database: HKEY_LOCAL_MACHINE for the machine and one
// HKEY_CURRENT_USER per user of the machine profile. Key and value names match
// without regard to case and keep their first spelling; values keep their type.
// HKEY_LOCAL_MACHINE is writable only by an administrator.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/advapi/registry_internal.h"
#include "platform/machine/sysdb_internal.h"

namespace {

using plat::sysdb::Fold;
using plat::sysdb::Stmt;

// Rights beyond reading: what a standard user may not have under HKLM.
constexpr DWORD kDelete = 0x00010000;
// Grant refuses a request that asks for one of these where it isn't allowed; a bit outside this
// set that isn't allowed is just dropped.
constexpr DWORD kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete |
                               0x00040000 /*WRITE_DAC*/ | 0x00080000 /*WRITE_OWNER*/;
constexpr DWORD kMaximumAllowed = 0x02000000;
constexpr int64_t kNoKey = -1;  // a root that nobody has written to yet

// What an open handle remembers. The rights are settled when the handle is made and are not worked
// out again later. The id is a plain row number that doesn't hold the row in place, so Resolve
// looks the key up again on each use.
struct KeyObject : plat::KObject {
    int64_t id = kNoKey;
    DWORD rights = 0;
    bool machine = false;  // below HKEY_LOCAL_MACHINE
    plat::Kind kind() const override { return plat::Kind::RegKey; }
};

// Which key a handle stands for, resolved inside a transaction.
struct KeyRef {
    // Stays kNoKey for a predefined key without a row. Queries bound to it match nothing, so such
    // a root reads as an empty key; code that inserts must call Materialise first.
    int64_t id = kNoKey;
    DWORD rights = 0;
    bool machine = false;
    bool predefined = false;
    std::string rootName;  // of a predefined key
};

// A predefined handle is a 32-bit number that callers may widen either way. On a 64-bit build
// 0x80000002 can arrive as 0xFFFFFFFF80000002 (sign-extended) or 0x0000000080000002
// (zero-extended), and both must match.
bool IsPredefined(HKEY h, LONG which) {
    auto v = reinterpret_cast<ULONG_PTR>(h);
    return v == ULONG_PTR(ULONG_PTR(LONG_PTR(which))) || v == ULONG_PTR(DWORD(which));
}

// Read from the current profile at each call, so predefined keys follow it, while an opened handle
// keeps the rights it was given.
bool MachineWritable() { return plat::SharedProfile()->admin; }

// Generic rights turned into key rights; the WOW64 view bits carry no right.
DWORD MapGeneric(DWORD desired) {
    // The four generic bits are taken out here and come back below as key rights. Other bits pass
    // through unchanged, so 0x80000000 | KEY_SET_VALUE becomes KEY_READ | KEY_SET_VALUE.
    DWORD r = desired & ~DWORD(0xF0000000u | KEY_WOW64_32KEY | KEY_WOW64_64KEY | kMaximumAllowed);
    if (desired & 0x80000000u) r |= KEY_READ;
    if (desired & 0x40000000u) r |= KEY_WRITE;
    if (desired & 0x20000000u) r |= KEY_EXECUTE;
    if (desired & 0x10000000u) r |= KEY_ALL_ACCESS;
    return r;
}

// The rights a caller gets at a place, or ERROR_ACCESS_DENIED.
LSTATUS Grant(bool machine, REGSAM desired, DWORD* rights) {
    // The place alone decides what is allowed; the rights of the handle that the open started from
    // play no part here.
    bool writable = !machine || MachineWritable();
    DWORD allowed = writable ? DWORD(KEY_ALL_ACCESS) : DWORD(KEY_READ);
    DWORD want = MapGeneric(desired);
    if (desired & kMaximumAllowed) want |= allowed;
    // For a standard user under HKLM, KEY_READ | KEY_SET_VALUE leaves KEY_SET_VALUE over and is
    // refused. KEY_READ | SYNCHRONIZE leaves a bit that isn't a write right, so it succeeds and
    // the next line trims it to KEY_READ.
    if (want & ~allowed & kWriteRights) return ERROR_ACCESS_DENIED;
    *rights = want & allowed;
    return ERROR_SUCCESS;
}

// The user name is folded so that two spellings of one user lead to the same root row.
std::string UserRootName() { return "HKEY_USERS\\" + Fold(plat::SharedProfile()->user); }

// Roots are the rows with parent 0. The name is compared with the fold column as it is given, so
// callers must pass the same spelling that EnsureRoot stores.
int64_t FindRoot(sqlite3* db, const std::string& name) {
    Stmt q(db, "SELECT id FROM reg_key WHERE parent = 0 AND fold = ?1");
    q.Bind(1, name);
    return q.Row() ? q.Int(0) : kNoKey;
}

// Looks first and inserts after, so it has to run inside a write transaction. One parameter fills
// both name and fold, which keeps the row findable by FindRoot with the same string.
LSTATUS EnsureRoot(sqlite3* db, const std::string& name, int64_t* id) {
    *id = FindRoot(db, name);
    if (*id != kNoKey) return ERROR_SUCCESS;
    Stmt add(db, "INSERT INTO reg_key(parent, name, fold, written) VALUES(0, ?1, ?1, ?2)");
    add.Bind(1, name).Bind(2, plat::sysdb::NowFileTime());
    if (!add.Run()) return ERROR_CANTWRITE;
    *id = plat::sysdb::LastId(db);
    return ERROR_SUCCESS;
}

// Tells a handle whose key is still there from one whose key was deleted after it was opened.
bool KeyExists(sqlite3* db, int64_t id) {
    Stmt q(db, "SELECT 1 FROM reg_key WHERE id = ?1");
    q.Bind(1, id);
    return q.Row();
}

// Turns a handle into a row id and rights, and belongs in the same transaction as the work that
// uses them, since the key could be deleted between two transactions. Predefined keys are tried
// first because they have no KeyObject behind them.
LSTATUS Resolve(sqlite3* db, HKEY h, KeyRef* ref) {
    if (IsPredefined(h, LONG(0x80000002))) {
        ref->predefined = ref->machine = true;
        ref->rootName = "HKEY_LOCAL_MACHINE";
        ref->rights = MachineWritable() ? DWORD(KEY_ALL_ACCESS) : DWORD(KEY_READ);
    } else if (IsPredefined(h, LONG(0x80000001))) {
        ref->predefined = true;
        ref->rootName = UserRootName();
        ref->rights = KEY_ALL_ACCESS;
    } else {
        auto obj = plat::LookupAs<KeyObject>(h, plat::Kind::RegKey);
        if (!obj) return ERROR_INVALID_HANDLE;
        // Another handle or process may have deleted the row since this handle was opened.
        if (!KeyExists(db, obj->id)) return ERROR_KEY_DELETED;
        ref->id = obj->id;
        ref->rights = obj->rights;
        ref->machine = obj->machine;
        return ERROR_SUCCESS;
    }
    // May give kNoKey, which is not an error: reading an unwritten root finds nothing, and writing
    // to it goes through Materialise.
    ref->id = FindRoot(db, ref->rootName);
    return ERROR_SUCCESS;
}

// A written root for a predefined key about to receive something.
LSTATUS Materialise(sqlite3* db, KeyRef* ref) {
    // An opened key comes out of Resolve with its id, so this does nothing for it. For an
    // unwritten root it must run before ref->id is used in an insert, or the new row would hang
    // under -1 and not be found.
    if (ref->id != kNoKey) return ERROR_SUCCESS;
    return EnsureRoot(db, ref->rootName, &ref->id);
}

// Sets the time that SubKeyAt and QueryInfo report as the last write. Callers use it on the key
// whose values or direct subkeys changed.
void Touch(sqlite3* db, int64_t id) {
    Stmt t(db, "UPDATE reg_key SET written = ?2 WHERE id = ?1");
    t.Bind(1, id).Bind(2, plat::sysdb::NowFileTime());
    t.Run();
}

// "a\b\c" in its parts; empty parts (doubled or trailing separators) are skipped.
std::vector<std::u16string> SplitPath(std::u16string_view path) {
    std::vector<std::u16string> parts;
    std::u16string cur;
    for (char16_t c : path) {
        if (c == u'\\') {
            // The move leaves cur in an unspecified state, and the clear that follows makes it
            // usable again. With this test "\a\\b\" gives just "a" and "b".
            if (!cur.empty()) parts.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(std::move(cur));
    return parts;
}

// The kNoKey test lets a walk start at an unwritten root: every name below it is simply not found.
int64_t FindChild(sqlite3* db, int64_t parent, std::u16string_view name) {
    if (parent == kNoKey) return kNoKey;
    Stmt q(db, "SELECT id FROM reg_key WHERE parent = ?1 AND fold = ?2");
    q.Bind(1, parent).Bind(2, Fold(name));
    return q.Row() ? q.Int(0) : kNoKey;
}

// A fresh handle for every open, as Windows gives one.
HKEY NewHandle(int64_t id, DWORD rights, bool machine) {
    auto obj = std::make_shared<KeyObject>();
    obj->id = id;
    obj->rights = rights;
    obj->machine = machine;
    return static_cast<HKEY>(plat::AddHandle(std::move(obj)));
}

// Passes when one bit of right is held, so it suits single-bit rights, as its callers use; a mask
// of several bits would pass with just one of them.
LSTATUS NeedRight(const KeyRef& ref, DWORD right) { return (ref.rights & right) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED; }

}  // namespace

namespace plat::reg {

// Common path of opening and creating. Creating runs in a write transaction, and a plain open
// reads. The result is null until everything has succeeded, and disposition is set only on
// success.
LSTATUS OpenKey(HKEY key, std::u16string_view subKey, REGSAM desired, bool create, bool samePredefined,
                PHKEY result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const bool machineRoot = IsPredefined(key, LONG(0x80000002));
    const bool predefined = machineRoot || IsPredefined(key, LONG(0x80000001));
    // Only separators (or nothing) name the key itself.
    const bool noParts = subKey.find_first_not_of(u'\\') == std::u16string_view::npos;
    // The predefined handle itself is the answer: no handle is made and desired is not looked at,
    // because Resolve works out a predefined key's rights at each use.
    if (noParts && samePredefined && predefined) {
        *result = key;
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    std::vector<std::u16string> parts;
    int64_t id = kNoKey;
    DWORD rights = 0;
    bool machine = false, created = false;
    // Walks the path one part at a time and hands its findings back through id, rights, machine
    // and created, which count only when it returns ERROR_SUCCESS.
    auto body = [&](sqlite3* db) -> LSTATUS {
        KeyRef ref;
        if (LSTATUS rc = Resolve(db, key, &ref)) return rc;
        machine = ref.machine;
        // Comes before the walk, so a refused request gives ERROR_ACCESS_DENIED even when the path
        // doesn't exist.
        if (LSTATUS rc = Grant(machine, desired, &rights)) return rc;
        int64_t cur = ref.id;
        for (size_t i = 0; i < parts.size(); ++i) {
            int64_t next = FindChild(db, cur, parts[i]);
            if (next == kNoKey) {
                if (!create) return ERROR_FILE_NOT_FOUND;
                // Grant doesn't cover this case: a standard user who creates under HKLM asking
                // just for KEY_READ passes Grant and is stopped here, when a key would really have
                // to be added. If the whole path exists, the same call succeeds.
                if (machine && !MachineWritable()) return ERROR_ACCESS_DENIED;
                // The handle's own right matters for a key directly beneath it. From the second
                // part on, the parent is another key, and the handle's rights say nothing about
                // that one.
                if (i == 0 && !(ref.rights & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
                // At the first part cur may still be kNoKey, so the root gets its row before the
                // child is inserted under it. Later parts have a real row as their parent.
                if (i == 0) {
                    if (LSTATUS rc = Materialise(db, &ref)) return rc;
                    cur = ref.id;
                }
                // Once one part is missing, the ones after it are missing too, and each goes under
                // the key just made. With "A\B\C" and only A present, B is added under A and then
                // C under B, and both A and B get a new write time.
                Stmt add(db, "INSERT INTO reg_key(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)");
                add.Bind(1, cur).Bind(2, ToUtf8(parts[i])).Bind(3, Fold(parts[i])).Bind(4, sysdb::NowFileTime());
                if (!add.Run()) return ERROR_CANTWRITE;
                next = sysdb::LastId(db);
                Touch(db, cur);
                created = true;
            }
            cur = next;
        }
        // Reached when no part was given and the root has no row, since each pass of the loop
        // leaves cur at a real id.
        if (cur == kNoKey) {
            // A predefined root opened under a new handle before anything was written.
            if (LSTATUS rc = (create ? Materialise(db, &ref) : ERROR_SUCCESS)) return rc;
            cur = ref.id;
        }
        id = cur;
        return ERROR_SUCCESS;
    };
    LSTATUS rc;
    // Opens relative to an opened handle go straight to the database, because the cache key below
    // names a root and has no place for a handle.
    if (create || !predefined) {
        parts = SplitPath(subKey);
        rc = create ? sysdb::Write(body) : sysdb::Read(body);
    } else {
        // Where a path below a root leads, kept while the database stays as it was
        // (the write generation: any commit of any process drops it). Everything else
        // the answer depends on is in the key: the root (of which user), the rights
        // asked, whether the user may write the machine's keys and the path as
        // written (two spellings of one path are two entries with one answer).
        struct Opened {
            LSTATUS rc = ERROR_SUCCESS;
            int64_t id = kNoKey;
            DWORD rights = 0;
            bool machine = false;
        };
        static sysdb::StampedCache<std::u16string, Opened> opened;
        thread_local std::u16string cacheKey;  // its room is kept from call to call
        const auto profile = plat::SharedProfile();
        cacheKey.assign(1, machineRoot ? u'M' : u'U');
        // The 32 bits of desired go in as two 16-bit units: 0x00020019 becomes 0x0019 and 0x0002.
        // The fixed width keeps them from running into the fields that follow.
        cacheKey += char16_t(desired & 0xFFFF);
        cacheKey += char16_t(desired >> 16);
        cacheKey += profile->admin ? u'w' : u'r';
        // Under HKLM the answer doesn't depend on who the user is, so users share entries there.
        // For the user's root the name varies in length and needs the closing zero: without it
        // user "ab" with path "c" would give the same key as user "a" with "bc".
        if (!machineRoot) {
            cacheKey += profile->user;
            cacheKey += char16_t(0);
        }
        cacheKey += subKey;
        const Opened o = opened.Get(
            cacheKey,
            [&](Opened* r) {
                // The path is split here and not earlier because a hit in the cache has no use for
                // the parts.
                parts = SplitPath(subKey);
                r->rc = sysdb::Read(body);
                r->id = id;
                r->rights = rights;
                r->machine = machine;
            },
            [](const Opened& r) {
                // These outcomes hold until something is committed, even "not found", since
                // creating the key is itself a commit. Other errors, such as a failed read, are
                // not kept and are tried again.
                return r.rc == ERROR_SUCCESS || r.rc == ERROR_FILE_NOT_FOUND || r.rc == ERROR_ACCESS_DENIED;
            });
        rc = o.rc;
        // On a hit the body didn't run in this call, so the locals are still at their defaults and
        // must be filled from the entry.
        id = o.id;
        rights = o.rights;
        machine = o.machine;
    }
    if (rc != ERROR_SUCCESS) return rc;
    *result = NewHandle(id, rights, machine);
    // True when at least one level of the path was added, not just the last.
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// A row of "SELECT name, type, data" into a value.
static void TakeValueRow(Stmt& q, Value* out) {
    // The query must stand on a row. The name is the stored spelling, which may differ in case
    // from the one the caller asked for.
    out->name = FromUtf8(q.Text(0));
    out->type = DWORD(q.Int(1));
    out->bytes = q.Blob(2);
}

// Reads through a cache when the handle is an opened key with the right to query, and otherwise
// goes to the database each time. On an error from the cached path, out is left as it was.
LSTATUS QueryValue(HKEY key, std::u16string_view name, Value* out) {
    auto read = [&](Value* v) {
        return sysdb::Read([&](sqlite3* db) -> LSTATUS {
            KeyRef ref;
            if (LSTATUS rc = Resolve(db, key, &ref)) return rc;
            if (LSTATUS rc = NeedRight(ref, KEY_QUERY_VALUE)) return rc;
            Stmt q(db, "SELECT name, type, data FROM reg_value WHERE key = ?1 AND fold = ?2");
            q.Bind(1, ref.id).Bind(2, Fold(name));
            // Row gives false both for no match and for a failed step, so failed() must be asked
            // before calling the value missing.
            if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_FILE_NOT_FOUND;
            TakeValueRow(q, v);
            return ERROR_SUCCESS;
        });
    };
    auto obj = plat::LookupAs<KeyObject>(key, plat::Kind::RegKey);
    // The right has to be tested before the cache is used: entries are keyed by key id and name,
    // so a handle without KEY_QUERY_VALUE could otherwise be given a value read through another
    // handle. In the other cases read gives the right error, or the value of a predefined key.
    if (!obj || !(obj->rights & KEY_QUERY_VALUE)) return read(out);
    // A value of an opened key that may be queried, kept while the database stays as
    // it was (the write generation: any commit of any process drops it); the key's id
    // and the name as written make the entry (a deleted key answers alike for every name).
    struct Found {
        LSTATUS rc = ERROR_SUCCESS;
        Value value;
    };
    static sysdb::StampedCache<std::u16string, Found> found;
    thread_local std::u16string cacheKey;
    const Found f = found.Get(
        sysdb::RowTextKey(&cacheKey, obj->id, name), [&](Found* r) { r->rc = read(&r->value); },
        [](const Found& r) {
            return r.rc == ERROR_SUCCESS || r.rc == ERROR_FILE_NOT_FOUND || r.rc == ERROR_KEY_DELETED;
        });
    if (f.rc == ERROR_SUCCESS) *out = f.value;
    return f.rc;
}

// Values come in the order of their row ids, and overwriting one keeps its row and so its place.
// Each call is its own transaction: after value 0 is deleted, the former value 1 answers to index
// 0, so a loop that deletes while counting up skips entries.
LSTATUS ValueAt(HKEY key, DWORD index, Value* out) {
    return sysdb::Read([&](sqlite3* db) -> LSTATUS {
        KeyRef ref;
        if (LSTATUS rc = Resolve(db, key, &ref)) return rc;
        if (LSTATUS rc = NeedRight(ref, KEY_QUERY_VALUE)) return rc;
        Stmt q(db, "SELECT name, type, data FROM reg_value WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
        q.Bind(1, ref.id).Bind(2, int64_t(index));
        // With three values, indexes 0 to 2 give a row and index 3 ends the enumeration here.
        if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_NO_MORE_ITEMS;
        TakeValueRow(q, out);
        return ERROR_SUCCESS;
    });
}

// Subkeys are ordered by folded name, unlike values, so a key created between two calls may land
// before the current index and shift those after it.
LSTATUS SubKeyAt(HKEY key, DWORD index, std::u16string* name, int64_t* written) {
    return sysdb::Read([&](sqlite3* db) -> LSTATUS {
        KeyRef ref;
        if (LSTATUS rc = Resolve(db, key, &ref)) return rc;
        if (LSTATUS rc = NeedRight(ref, KEY_ENUMERATE_SUB_KEYS)) return rc;
        Stmt q(db, "SELECT name, written FROM reg_key WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
        q.Bind(1, ref.id).Bind(2, int64_t(index));
        if (!q.Row()) return q.failed() ? ERROR_CANTREAD : ERROR_NO_MORE_ITEMS;
        *name = FromUtf8(q.Text(0));
        *written = q.Int(1);
        return ERROR_SUCCESS;
    });
}

// The counts, the longest sizes and the time are read in one transaction, so they describe the
// same state of the key.
LSTATUS QueryInfo(HKEY key, KeyInfo* out) {
    return sysdb::Read([&](sqlite3* db) -> LSTATUS {
        KeyRef ref;
        if (LSTATUS rc = Resolve(db, key, &ref)) return rc;
        if (LSTATUS rc = NeedRight(ref, KEY_QUERY_VALUE)) return rc;
        *out = KeyInfo{};
        Stmt keys(db, "SELECT name FROM reg_key WHERE parent = ?1");
        keys.Bind(1, ref.id);
        while (keys.Row()) {
            ++out->subKeys;
            // Names are stored as UTF-8 but callers size their buffers in UTF-16 units, so each is
            // converted before it is measured: "é" takes two bytes in the database and counts as
            // one here. The terminator is not included.
            out->maxSubKeyChars = std::max<DWORD>(out->maxSubKeyChars, DWORD(FromUtf8(keys.Text(0)).size()));
        }
        Stmt values(db, "SELECT name, length(data) FROM reg_value WHERE key = ?1");
        values.Bind(1, ref.id);
        while (values.Row()) {
            ++out->values;
            out->maxValueNameChars = std::max<DWORD>(out->maxValueNameChars, DWORD(FromUtf8(values.Text(0)).size()));
            out->maxValueBytes = std::max<DWORD>(out->maxValueBytes, DWORD(values.Int(1)));
        }
        // A failed step ends a loop just as the last row does, so without this test a partial
        // count would pass for a full one.
        if (keys.failed() || values.failed()) return ERROR_CANTREAD;
        Stmt when(db, "SELECT written FROM reg_key WHERE id = ?1");
        when.Bind(1, ref.id);
        // A root that nobody has written to has no row, and its time is reported as 0.
        out->written = when.Row() ? when.Int(0) : 0;
        return ERROR_SUCCESS;
    });
}

}  // namespace plat::reg

// ---------------------------------------------------------------------------

namespace {

// Copies a name into a character buffer of *chars (terminator included); on
// success *chars is the length without the terminator.
LSTATUS PutName(std::u16string_view name, LPWSTR buf, LPDWORD chars) {
    if (!buf || !chars) return ERROR_INVALID_PARAMETER;
    // "Run" needs room for four characters: with *chars at 3 this fails and leaves *chars alone,
    // and with 4 it succeeds and sets *chars to 3.
    if (name.size() + 1 > *chars) return ERROR_MORE_DATA;
    std::memcpy(buf, name.data(), name.size() * sizeof(WCHAR));
    buf[name.size()] = 0;
    *chars = DWORD(name.size());
    return ERROR_SUCCESS;
}

// The two-call size protocol of value data: a null buffer asks for the size, a
// short one gets ERROR_MORE_DATA and the size, and nothing is written into it.
LSTATUS PutData(const std::string& bytes, LPBYTE data, LPDWORD size) {
    // For a value of 8 bytes, a null data gives success and a size of 8, a buffer of 4 gives
    // ERROR_MORE_DATA and 8, and a buffer of 16 gets the bytes and 8. With both pointers null
    // nothing is reported.
    if (data && !size) return ERROR_INVALID_PARAMETER;
    if (!size) return ERROR_SUCCESS;
    DWORD need = DWORD(bytes.size());
    if (data && *size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    if (data && need) std::memcpy(data, bytes.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

// Splits the 64-bit time into the two halves of a FILETIME. Going through uint64_t keeps the shift
// free of sign extension.
void PutTime(int64_t t, PFILETIME ft) {
    if (!ft) return;
    ft->dwLowDateTime = DWORD(uint64_t(t));
    ft->dwHighDateTime = DWORD(uint64_t(t) >> 32);
}

}  // namespace

// With no subkey the same handle comes back, whatever key it is.
PLATAPI LSTATUS WINAPI RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) try {
    // No second handle is made, so closing the result closes the handle that was passed in. A
    // predefined key or a bad handle goes on to OpenKey, which returns the first as it is and
    // reports the second.
    if (result && SplitPath(plat::View(subKey)).empty() && plat::LookupAs<KeyObject>(key, plat::Kind::RegKey)) {
        *result = key;
        return ERROR_SUCCESS;
    }
    // Asking for the maximum lets a standard user open a key under HKLM with read rights, where
    // asking for full access would be refused.
    return plat::reg::OpenKey(key, plat::View(subKey), kMaximumAllowed, false, true, result, nullptr);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM desired, PHKEY result) try {
    // With an empty subkey an opened key gets a new handle, whose rights come from desired and the
    // place and may exceed those of the handle passed in.
    return plat::reg::OpenKey(key, plat::View(subKey), desired, false, true, result, nullptr);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM desired,
                                       const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) try {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    // Passing false for samePredefined means that even a root named by itself gets a handle of its
    // own, and its row if it had none.
    return plat::reg::OpenKey(key, plat::View(subKey), desired, true, false, result, disposition);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegCloseKey(HKEY key) try {
    if (IsPredefined(key, LONG(0x80000001)) || IsPredefined(key, LONG(0x80000002))) return ERROR_SUCCESS;
    // The kind is checked first so that a handle to some other object is refused and not removed.
    if (!plat::LookupAs<KeyObject>(key, plat::Kind::RegKey)) return ERROR_INVALID_HANDLE;
    plat::RemoveHandle(key);
    return ERROR_SUCCESS;
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                                        LPDWORD dataSize) try {
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    plat::reg::Value v;
    if (LSTATUS rc = plat::reg::QueryValue(key, plat::View(valueName), &v)) return rc;
    // Set before the data is copied, so a caller whose buffer is too short still learns the type
    // along with the needed size.
    if (type) *type = v.type;
    return PutData(v.bytes, data, dataSize);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                                      DWORD dataSize) try {
    // A null pointer is fine with a size of 0, which stores an empty value.
    if (!data && dataSize) return ERROR_NOACCESS;
    std::u16string name(plat::View(valueName));
    return plat::sysdb::Write([&](sqlite3* db) -> LSTATUS {
        KeyRef ref;
        if (LSTATUS rc = Resolve(db, key, &ref)) return rc;
        if (LSTATUS rc = NeedRight(ref, KEY_SET_VALUE)) return rc;
        // Comes after the right is checked, so a refused call doesn't leave a new root row behind.
        if (LSTATUS rc = Materialise(db, &ref)) return rc;
        // Name is left out of the update on purpose: setting "Path" and then "PATH" keeps one row,
        // still spelled "Path", with the new type and data. The row id stays too, and ValueAt
        // orders by it.
        Stmt put(db,
                 "INSERT INTO reg_value(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
        put.Bind(1, ref.id).Bind(2, plat::ToUtf8(name)).Bind(3, Fold(name)).Bind(4, int64_t(type));
        put.BindBlob(5, data, dataSize);
        if (!put.Run()) return ERROR_CANTWRITE;
        Touch(db, ref.id);
        return ERROR_SUCCESS;
    });
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName) try {
    std::u16string name(plat::View(valueName));
    return plat::sysdb::Write([&](sqlite3* db) -> LSTATUS {
        KeyRef ref;
        if (LSTATUS rc = Resolve(db, key, &ref)) return rc;
        if (LSTATUS rc = NeedRight(ref, KEY_SET_VALUE)) return rc;
        Stmt del(db, "DELETE FROM reg_value WHERE key = ?1 AND fold = ?2");
        del.Bind(1, ref.id).Bind(2, Fold(name));
        if (!del.Run()) return ERROR_CANTWRITE;
        // Deleting nothing is no error to SQLite, so the number of rows changed shows whether the
        // value existed. A root without a row ends here as well and needs no Materialise.
        if (sqlite3_changes(db) == 0) return ERROR_FILE_NOT_FOUND;
        Touch(db, ref.id);
        return ERROR_SUCCESS;
    });
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

// Deletes a key without subkeys, with its values. A key that still has subkeys
// is refused with ERROR_ACCESS_DENIED, as Windows does.
PLATAPI LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) try {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    auto parts = SplitPath(subKey);
    return plat::sysdb::Write([&](sqlite3* db) -> LSTATUS {
        KeyRef ref;
        if (LSTATUS rc = Resolve(db, key, &ref)) return rc;
        // An empty path means the key behind the handle, and a predefined root can't be removed
        // that way.
        if (parts.empty() && ref.predefined) return ERROR_ACCESS_DENIED;
        // parent trails target by one step. It stays 0 when the path is empty, and then no
        // parent's write time is changed at the end.
        int64_t parent = 0, target = ref.id;
        for (auto& p : parts) {
            parent = target;
            target = FindChild(db, target, p);
            if (target == kNoKey) return ERROR_FILE_NOT_FOUND;
        }
        // Tested after the walk, so a standard user gets ERROR_FILE_NOT_FOUND for a missing key
        // under HKLM and ERROR_ACCESS_DENIED for one that exists.
        if (ref.machine && !MachineWritable()) return ERROR_ACCESS_DENIED;
        // The handle's delete right covers the key it stands for. A key reached by a path is a
        // different one, for which the handle's rights are not consulted.
        if (parts.empty() && !(ref.rights & kDelete)) return ERROR_ACCESS_DENIED;
        Stmt kids(db, "SELECT 1 FROM reg_key WHERE parent = ?1 LIMIT 1");
        kids.Bind(1, target);
        if (kids.Row()) return ERROR_ACCESS_DENIED;
        // Values refer to their key by id, so they are removed along with it; otherwise they would
        // stay behind with no key to reach them by. Handles still open on the key get
        // ERROR_KEY_DELETED from Resolve from then on.
        Stmt values(db, "DELETE FROM reg_value WHERE key = ?1");
        values.Bind(1, target);
        Stmt self(db, "DELETE FROM reg_key WHERE id = ?1");
        self.Bind(1, target);
        if (!values.Run() || !self.Run()) return ERROR_CANTWRITE;
        if (parent) Touch(db, parent);
        return ERROR_SUCCESS;
    });
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD,
                                     LPWSTR keyClass, LPDWORD classChars, PFILETIME lastWrite) try {
    if (!name || !nameChars) return ERROR_INVALID_PARAMETER;
    std::u16string sub;
    int64_t written = 0;
    if (LSTATUS rc = plat::reg::SubKeyAt(key, index, &sub, &written)) return rc;
    // A name buffer that is too short ends the call before the class and the time are written, and
    // the caller can repeat the same index with more room.
    if (LSTATUS rc = PutName(sub, name, nameChars)) return rc;
    // Key classes are not stored, so the class is reported as an empty string of length 0.
    if (keyClass && classChars && *classChars) keyClass[0] = 0;
    if (classChars) *classChars = 0;
    PutTime(written, lastWrite);
    return ERROR_SUCCESS;
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type,
                                     LPBYTE data, LPDWORD dataSize) try {
    if (!name || !nameChars || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    plat::reg::Value v;
    if (LSTATUS rc = plat::reg::ValueAt(key, index, &v)) return rc;
    // The name comes first: if it doesn't fit, neither type nor data is written. If just the data
    // doesn't fit, the name and type are already filled in when ERROR_MORE_DATA is returned.
    if (LSTATUS rc = PutName(v.name, name, nameChars)) return rc;
    if (type) *type = v.type;
    return PutData(v.bytes, data, dataSize);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD, LPDWORD subKeys,
                                        LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values,
                                        LPDWORD maxValueNameChars, LPDWORD maxValueBytes, LPDWORD securityBytes,
                                        PFILETIME lastWrite) try {
    // Needed because classChars is read below whenever keyClass is given.
    if (keyClass && !classChars) return ERROR_INVALID_PARAMETER;
    plat::reg::KeyInfo info;
    if (LSTATUS rc = plat::reg::QueryInfo(key, &info)) return rc;
    if (keyClass && *classChars) keyClass[0] = 0;
    if (classChars) *classChars = 0;
    if (subKeys) *subKeys = info.subKeys;
    if (maxSubKeyChars) *maxSubKeyChars = info.maxSubKeyChars;
    if (maxClassChars) *maxClassChars = 0;
    if (values) *values = info.values;
    if (maxValueNameChars) *maxValueNameChars = info.maxValueNameChars;
    if (maxValueBytes) *maxValueBytes = info.maxValueBytes;
    // Reported as 0, like the class lengths, since the rows hold no security descriptor for a key.
    if (securityBytes) *securityBytes = 0;
    PutTime(info.written, lastWrite);
    return ERROR_SUCCESS;
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)
