// The context's link to the job-control module: loading the module and its table,
// the session for the printer, the event dispatcher and the copies of single
// information types between the module and the settings items.
#include <cstdio>
#include <cstring>

#include "common/persist/jc_bridge.h"
#include "common/persist/jc_module.h"
#include "common/persist/persist.h"
#include "common/system/system_internal.h"
#include "data/item_ids.h"

using jc::WorkBuffer;

namespace {

// Copies job information between a context's settings items and the loaded job-control module, one
// table row per information type. JcDispatchEvent turns an event and a mask into opening, closing
// or a walk over kRows, where a selected row goes through JcReadItem or JcWriteItem. They share
// the JcLink in the context's SettingsState, which holds the module, its function table and one
// session. Module and table must exist before a session opens, and the session must close before
// they go. Item calls without an open session do nothing and answer 0.
constexpr char16_t kModuleName[] = u"Jarlo64.DLL";
// The interface versions asked for, in order; 0 ends the list.
constexpr DWORD kVersions[] = {JC_VERSION, 0};
constexpr char16_t kDeviceLanguageText[] = u"VDLX";

// The rows of the information types, in the order they are handled.
constexpr jc::TypeRow kRows[] = {
    {JC_TYPE_USER_CODE, JC_MASK_USER_CODE, QDV_qdmUserCode},
    {JC_TYPE_OWNER_NAME, JC_MASK_OWNER_NAME, QDV_qdmOwnerName},
    {JC_TYPE_JOB_PASSWORD, JC_MASK_JOB_PASSWORD, QDV_qdmJOBPassword},
    {JC_TYPE_USER_ID, JC_MASK_USER_ID, QDV_qdmUserID},
    {JC_TYPE_DOCUMENT_NAME, JC_MASK_DOCUMENT_NAME, QDV_qdmDocumentName},
    {JC_TYPE_TEL_NO, JC_MASK_TEL_NO, QDV_qdmTelNo},
    {JC_TYPE_TEL_LINE, JC_MASK_TEL_LINE, QDV_qdmTelLine},
    {JC_TYPE_STORED_PASSWORD, JC_MASK_STORED_PASSWORD, QDV_qdmStoredPassword},
    {JC_TYPE_DEVICE_LANGUAGE, JC_MASK_DEVICE_LANGUAGE, 0},
    {JC_TYPE_DRIVER_VERSION, JC_MASK_DRIVER_VERSION, QDV_wdmDriverVersion},
    {JC_TYPE_DISPLAY_LANGUAGE, JC_MASK_DISPLAY_LANGUAGE, QDV_qdmLanguageID},
    {JC_TYPE_AUTH_USER_NAME, JC_MASK_AUTH_USER_NAME, QDV_wdmAuthenticationUserName},
    {JC_TYPE_AUTH_PASSWORD, JC_MASK_AUTH_PASSWORD, QDV_wdmAuthenticationPassword},
    {JC_TYPE_NETWORK_KEY, JC_MASK_NETWORK_KEY, QDV_wdmAuthenticationNetworkKey},
};

bool AuthenticationOn(SettingsContext* ctx) { return StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0) != FALSE; }

// Relies on the codes 9, 10 and 11 being consecutive.
bool IsAuthenticationType(DWORD type) { return type >= JC_TYPE_AUTH_USER_NAME && type <= JC_TYPE_NETWORK_KEY; }

// The open session's link, or null.
JcLink* OpenLinkOf(SettingsContext* ctx) {
    JcLink* link = JcGetLink(ctx);
    // A link can hold a table without a session, for instance after the module refused to open
    // one; item calls need both.
    return link && link->table && link->session ? link : nullptr;
}

JcLink* EnsureLink(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return nullptr;
    // Zero-filled memory makes a new link count as empty, because JcOpenLink decides by the null
    // module and table. The link then stays in the state across open and close cycles until
    // JcReleaseLink frees it.
    if (!ctx->state->jcLink) ctx->state->jcLink = static_cast<JcLink*>(StgAllocZero(sizeof(JcLink)));
    return ctx->state->jcLink;
}

// Decimal text of a number: an optional sign and the digits up to the first other
// character, as _wtoi reads it; a value beyond 32 bits stops at the limit.
LONG TextToNumber(LPCWSTR text) {
    size_t i = 0;
    while (text[i] == u' ' || text[i] == u'\t') ++i;
    bool negative = text[i] == u'-';
    if (text[i] == u'-' || text[i] == u'+') ++i;
    int64_t value = 0;
    for (; text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // The cap sits one above INT32_MAX so that both limits come out exactly: "-9999999999" is
        // held at 2147483648 and negated to -2147483648, while the same digits without a sign end
        // as 2147483647. Capping at each digit also keeps the int64_t from overflowing on a long
        // run of digits.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) return LONG(-value);
    return value > INT32_MAX ? INT32_MAX : LONG(value);
}

// chars counts the terminator and must be at least 1. The longest 32-bit value, "-2147483648", has
// 11 characters and fits the 16-byte digit buffer; a shorter out keeps only the leading
// characters.
void NumberToText(LONG value, LPWSTR out, size_t chars) {
    char digits[16];
    int n = snprintf(digits, sizeof digits, "%ld", long(value));
    size_t i = 0;
    for (; i + 1 < chars && i < size_t(n); ++i) out[i] = WCHAR(digits[i]);
    out[i] = 0;
}

void ClearUserCodeState(SettingsContext* ctx) {
    DmClearDllUserCode(ctx);
    DmClearDllUserCode2(ctx);
}

// Runs the read or the write of every row whose bit is in the mask (all rows for mask
// ~0), in table order.
void ForMaskedRows(SettingsContext* ctx, DWORD mask, DWORD writeEvent) {
    // The results of single items are dropped, so a failing type does not stop the rows after it
    // and the caller does not learn of it.
    for (const jc::TypeRow& row : kRows) {
        if (!(row.bit & mask)) continue;
        if (writeEvent)
            JcWriteItem(ctx, row.type, writeEvent);
        else
            JcReadItem(ctx, row.type);
    }
}

// Link, then session; the first error.
DWORD OpenAll(SettingsContext* ctx) {
    JcLink* link = EnsureLink(ctx);
    if (!link) return ERROR_NOT_ENOUGH_MEMORY;
    // A session error leaves the link loaded, to be closed by a later end event. When both are
    // open already, these calls answer 0 without opening again; begin events are not counted, so
    // the first end event closes everything.
    if (DWORD rc = JcOpenLink(link, ctx)) return rc;
    return JcOpenSession(ctx);
}

void CloseAll(SettingsContext* ctx) {
    // Closing the session calls through the module's table, so it has to come before JcCloseLink
    // disposes the table and unloads the module.
    JcCloseSession(ctx);
    if (JcLink* link = JcGetLink(ctx)) JcCloseLink(link, ctx);
}

// A whole cycle of its own: link (its error is answered at once), session, the work
// when the session opened, and both closed again. Answers the session's result. Inside
// a session that the caller began, the work runs in that session and leaves it open:
// the caller's later calls of the session still reach the module.
DWORD RunCycle(SettingsContext* ctx, DWORD mask, DWORD writeEvent, bool clearUserCode) {
    JcLink* link = EnsureLink(ctx);
    if (!link) return ERROR_NOT_ENOUGH_MEMORY;
    if (link->module && link->table && link->session) {
        ForMaskedRows(ctx, mask, writeEvent);
        if (clearUserCode) ClearUserCodeState(ctx);
        return 0;
    }
    if (DWORD rc = JcOpenLink(link, ctx)) return rc;
    DWORD rc = JcOpenSession(ctx);
    if (rc == 0) ForMaskedRows(ctx, mask, writeEvent);
    // Also runs when the session failed to open: JcCloseSession then finds nothing to close and
    // only the link goes. The user-code state is cleared in that case too, but not after a failed
    // JcOpenLink, which has returned already.
    CloseAll(ctx);
    if (clearUserCode) ClearUserCodeState(ctx);
    return rc;
}

}  // namespace

namespace jc {

const TypeRow* FindRow(DWORD type) {
    for (const TypeRow& row : kRows)
        if (row.type == type) return &row;
    return nullptr;
}

void ForMaskedInfoItems(SettingsContext* ctx, DWORD mask, void (*fn)(SettingsContext*, const TypeRow&, ItemDescriptor*)) {
    if (!ctx || !fn) return;
    if (!AuthenticationOn(ctx)) mask &= ~JC_MASK_AUTHENTICATION;
    for (const TypeRow& row : kRows) {
        // The driver version and the display language name an item in their rows, yet their codes
        // of 256 and more keep them out, so fn sees types 1 to 11 only.
        if (!(row.bit & mask) || row.type >= JC_TYPE_DEVICE_LANGUAGE) continue;
        if (ItemDescriptor* item = StgFindItem(ctx, row.item)) fn(ctx, row, item);
    }
}

DWORD ItemBufferBytes(SettingsContext* ctx, const TypeRow& row, ItemDescriptor** item) {
    *item = nullptr;
    // *item stays null for types 256 to 258 even where the row names an item. Callers must
    // therefore tell these types from a missing item by the type or the returned size, not by the
    // null pointer.
    if (row.type >= JC_TYPE_DEVICE_LANGUAGE) return row.type == JC_TYPE_DISPLAY_LANGUAGE ? 4 : 32;
    *item = StgFindItem(ctx, row.item);
    if (!*item) return 0;
    if (row.type == JC_TYPE_TEL_LINE) return 32;
    // The length counts UTF-16 characters of two bytes: a length of 17 gives 34 bytes.
    return STG_TYPE_LENGTH((*item)->typeWord) * 2;
}

DWORD ReadText(JcInterface* table, HANDLE session, DWORD type, DWORD kind, void* dst, DWORD dstBytes,
               DWORD needed) {
    DWORD got = 0;
    DWORD rc;
    bool terminate = kind == JC_KIND_TEXT;
    // needed is the size the module gave in an earlier size query. With dstBytes 18 and needed 40,
    // the module fills a buffer of 40 bytes, 18 of them are copied and the character at index 8
    // becomes the terminator, which leaves at most 8 characters.
    if (needed <= dstBytes) {
        rc = table->get(session, type, kind, dst, dstBytes, &got);
    } else {
        if (needed > kMaxAnswerBytes) return ERROR_BUFFER_OVERFLOW;
        WorkBuffer larger(needed);
        if (!larger.data) return ERROR_NOT_ENOUGH_MEMORY;
        rc = table->get(session, type, kind, larger.data, needed, &got);
        // needed exceeds dstBytes in this branch, so the copy stays inside the larger buffer. It
        // happens after a failed get as well; dst counts only when the result is 0.
        std::memcpy(dst, larger.data, dstBytes);
        terminate = true;
    }
    if (terminate && dstBytes >= 2) static_cast<LPWSTR>(dst)[dstBytes / 2 - 1] = 0;
    return rc;
}

}  // namespace jc

JcLink* JcGetLink(SettingsContext* ctx) { return ctx && ctx->state ? ctx->state->jcLink : nullptr; }

DWORD JcOpenLink(JcLink* link, SettingsContext* ctx) {
    if (!link || !ctx) return ERROR_INVALID_PARAMETER;
    // A link that holds its table already is open: asking again would leak the table.
    if (link->module && link->table) return 0;
    if (!link->module) {
        // Wipes what an earlier use left, such as the recorded version, so the early error returns
        // below leave an empty link without calling JcCloseLink.
        std::memset(link, 0, sizeof *link);
        LPWSTR path = CmnGetDriverFilePath(ctx, kModuleName);
        if (!path || !path[0]) return ERROR_PATH_NOT_FOUND;
        link->module = LoadLibraryW(path);
        if (!link->module) return GetLastError();
    }
    link->getInterface = cmn::ProcAs<PFN_JCGetInterface>(link->module, "JCGetInterface");
    link->disposeInterface =
        cmn::ProcAs<PFN_JCDisposeInterface>(link->module, "JCDisposeInterface");
    DWORD rc = 0;
    if (!link->getInterface || !link->disposeInterface) {
        rc = GetLastError();
        // A zero here would be answered as success without a table and would skip the cleanup at
        // the end.
        if (rc == 0) rc = ERROR_PROC_NOT_FOUND;
    } else {
        void* table = nullptr;
        // With authentication on, the versions are tried in list order until one is accepted, and
        // the last refusal becomes the result; otherwise JC_VERSION is asked for once.
        if (AuthenticationOn(ctx)) {
            for (const DWORD* v = kVersions; *v; ++v) {
                link->version = WORD(*v);
                table = nullptr;
                rc = link->getInterface(*v, &table, 0);
                if (rc == 0) break;
            }
        } else {
            link->version = JC_VERSION;
            rc = link->getInterface(JC_VERSION, &table, 0);
        }
        link->table = rc == 0 ? static_cast<JcInterface*>(table) : nullptr;
        // A module that says yes without a table has answered nothing usable.
        if (rc == 0 && !link->table) rc = ERROR_INVALID_DATA;
    }
    if (rc) JcCloseLink(link, ctx);
    return rc;
}

// The table is disposed while the module's code is still loaded. Nulling the fields makes a second
// call do nothing and lets JcOpenLink start over. Call JcCloseSession first, because the session
// handle is neither closed nor cleared here.
DWORD JcCloseLink(JcLink* link, SettingsContext*) {
    if (!link) return 0;
    if (link->getInterface && link->disposeInterface && link->table) link->disposeInterface(link->table, 0, 0);
    link->getInterface = nullptr;
    link->disposeInterface = nullptr;
    link->table = nullptr;
    if (link->module) FreeLibrary(link->module);
    link->module = nullptr;
    return 0;
}

DWORD JcOpenSession(SettingsContext* ctx) {
    JcLink* link = JcGetLink(ctx);
    if (!link || !link->table) return ERROR_INVALID_HANDLE;
    if (link->session) return 0;
    LPWSTR printer = CmnGetPrinterName(ctx);
    HANDLE session = nullptr;
    DWORD rc = link->table->open(printer ? printer : u"", &session);
    // Stored only on success, since a non-null session is what marks the link as open to
    // OpenLinkOf and RunCycle.
    link->session = rc == 0 ? session : nullptr;
    return rc;
}

DWORD JcCloseSession(SettingsContext* ctx) {
    JcLink* link = JcGetLink(ctx);
    if (!link || !link->session || !link->table) return 0;
    DWORD rc = link->table->close(link->session);
    // Forgotten even when the module reports an error, so the same handle is not closed twice and
    // the next open asks for a new session.
    link->session = nullptr;
    return rc;
}

void JcReleaseLink(SettingsContext* ctx) {
    JcLink* link = JcGetLink(ctx);
    if (!link) return;
    CloseAll(ctx);
    StgFree(link);
    // A non-null link has already proved ctx and its state. Clearing the pointer makes EnsureLink
    // allocate a new link instead of returning freed memory.
    ctx->state->jcLink = nullptr;
}

DWORD JcReadItem(SettingsContext* ctx, DWORD type) {
    JcLink* link = OpenLinkOf(ctx);
    if (!link) return 0;
    const jc::TypeRow* row = jc::FindRow(type);
    // Tested before the type's other checks, so with authentication off types 9 to 11 answer 0,
    // like a type without a value, and not an error.
    if (row && IsAuthenticationType(type) && !AuthenticationOn(ctx)) return 0;
    if (!row || type >= JC_TYPE_DEVICE_LANGUAGE) return JC_E_MORE_DATA;
    ItemDescriptor* item = nullptr;
    DWORD bytes = jc::ItemBufferBytes(ctx, *row, &item);
    if (!item || bytes < 2) return ERROR_INVALID_PARAMETER;

    DWORD flags = 0;
    // The read takes three steps: the flags tell whether a value exists, a get without a buffer
    // asks for its size, where JC_E_MORE_DATA is an accepted answer, and ReadText fetches it.
    if (DWORD rc = link->table->queryFlags(link->session, type, &flags)) return rc;
    if (!(flags & JC_FLAG_HAS_VALUE)) return 0;
    DWORD needed = 0;
    DWORD rc = link->table->get(link->session, type, JC_KIND_TEXT, nullptr, 0, &needed);
    if ((rc != 0 && rc != JC_E_MORE_DATA) || needed == 0) return rc;

    WorkBuffer text(bytes);
    if (!text.data) return ERROR_NOT_ENOUGH_MEMORY;
    rc = jc::ReadText(link->table, link->session, type, JC_KIND_TEXT, text.data, bytes, needed);
    // A failed read leaves the item as it was; so does an empty text.
    if (rc != 0 || !text.Text()[0]) return rc;
    // The item holds a number although the module delivers decimal text. The cast through uint32_t
    // prevents sign extension: "-1" is stored as 0xFFFFFFFF, not as 64 set bits.
    if (type == JC_TYPE_TEL_LINE)
        StgWriteItem(ctx, item, uint64_t(uint32_t(TextToNumber(text.Text()))));
    else
        StgWriteItemText(ctx, item, text.Text());
    return rc;
}

DWORD JcWriteItem(SettingsContext* ctx, DWORD type, DWORD event) {
    JcLink* link = OpenLinkOf(ctx);
    if (!link) return 0;
    const jc::TypeRow* row = jc::FindRow(type);
    if (row && IsAuthenticationType(type) && !AuthenticationOn(ctx)) return 0;
    if (!row) return JC_E_MORE_DATA;
    ItemDescriptor* item = nullptr;
    DWORD bytes = jc::ItemBufferBytes(ctx, *row, &item);
    if (type < 256 && (!item || bytes < 2)) return ERROR_INVALID_PARAMETER;

    // Changes the item and then carries on into the normal sending, so the module gets the emptied
    // value. The numeric telephone line takes its node default instead of an empty text. Types
    // from 256 up are sent as in a plain write.
    if (event == JC_EVENT_CLEAR && type < 256) {
        if (type == JC_TYPE_TEL_LINE)
            StgWriteItem(ctx, item, MdlGetNodeDefault(QDV_qdmTelLine, ctx));
        else
            StgWriteItemText(ctx, item, u"");
    }

    if (type == JC_TYPE_DISPLAY_LANGUAGE) {
        WORD sublanguage = 0;
        BYTE primary = StgGetLanguageLangId(BYTE(StgGetValueCode(ctx, QDV_qdmLanguageID, nullptr)), &sublanguage);
        // Forms a Windows language identifier, with the sublanguage above the ten bits of the
        // primary language: primary 0x09 and sublanguage 1 give 0x0409, US English.
        DWORD langId = (DWORD(sublanguage) << 10) | primary;
        return link->table->set(link->session, type, JC_KIND_NUMBER, &langId, sizeof langId);
    }

    // Room for the item's whole text and its terminator, of which the sent size is
    // the buffer's own.
    DWORD room = bytes;
    if (ItemDescriptor* source = type == JC_TYPE_DRIVER_VERSION ? StgFindItem(ctx, QDV_wdmDriverVersion) : item;
        source && type != 7) {
        // For an item of length 9, bytes is 18 but the whole text with its terminator takes 20, so
        // 22 are allocated. The cut before sending ends the text at index 8, and 18 bytes go out.
        DWORD itemRoom = (STG_TYPE_LENGTH(source->typeWord) + 1) * 2;
        if (itemRoom > room) room = itemRoom;
    }
    WorkBuffer text(room + 2);
    if (!text.data) return ERROR_NOT_ENOUGH_MEMORY;
    if (type == JC_TYPE_TEL_LINE) {
        NumberToText(LONG(StgGetItemValue(ctx, QDV_qdmTelLine, nullptr)), text.Text(), bytes / 2);
    } else if (type == JC_TYPE_DEVICE_LANGUAGE) {
        std::memcpy(text.data, kDeviceLanguageText, sizeof kDeviceLanguageText);
    } else if (type == JC_TYPE_DRIVER_VERSION) {
        if (ItemDescriptor* version = StgFindItem(ctx, QDV_wdmDriverVersion)) StgReadItemText(ctx, version, text.Text());
        // Terminated at index 15 before the offer, so the receivers get a text within the stated
        // 16 characters, and once more afterwards because they may change it.
        text.Text()[bytes / 2 - 1] = 0;
        JcDriverVersionOffer offer{text.Text(), int32_t(bytes / 2)};
        StgBroadcastEvent(ctx, EXT_EVENT_DRIVER_VERSION, &offer);
    } else {
        StgReadItemText(ctx, item, text.Text());
    }
    text.Text()[bytes / 2 - 1] = 0;
    return link->table->set(link->session, type, JC_KIND_TEXT, text.data, bytes);
}

DWORD JcDispatchEvent(SettingsContext* ctx, DWORD event, DWORD mask) {
    if (!ctx || !ctx->state) return 0;
    if (!AuthenticationOn(ctx)) mask &= ~JC_MASK_AUTHENTICATION;
    switch (event) {
    case JC_EVENT_READ:
        ForMaskedRows(ctx, mask, 0);
        return 0;
    case JC_EVENT_WRITE:
    case JC_EVENT_CLEAR:
        ForMaskedRows(ctx, mask, event);
        return 0;
    case JC_EVENT_BEGIN:
        return OpenAll(ctx);
    case JC_EVENT_BEGIN_READ_ALL: {
        DWORD rc = OpenAll(ctx);
        // The caller's mask is ignored here. After a failed open the reads find no session and do
        // nothing, the user-code state is still cleared, and the open's error is answered.
        ForMaskedRows(ctx, ~DWORD(0), 0);
        ClearUserCodeState(ctx);
        return rc;
    }
    case JC_EVENT_END:
    case JC_EVENT_END2:
        CloseAll(ctx);
        return 0;
    case JC_EVENT_CLEAR_USER_CODE:
        ClearUserCodeState(ctx);
        return 0;
    case JC_EVENT_JOB_COMMANDS:
        return RunCycle(ctx, mask, 0, true);
    case JC_EVENT_EXTENDED_COMMANDS:
        // The event code doubles as writeEvent: being non-zero it selects writing, and as it
        // differs from JC_EVENT_CLEAR the items are sent without being emptied.
        return RunCycle(ctx, mask, JC_EVENT_EXTENDED_COMMANDS, false);
    default:
        return 0;
    }
}

DWORD JcSendJobCommands(SettingsContext* ctx, DWORD mask) { return JcDispatchEvent(ctx, JC_EVENT_JOB_COMMANDS, mask); }

DWORD JcSendExtendedCommands(SettingsContext* ctx, DWORD mask) {
    return JcDispatchEvent(ctx, JC_EVENT_EXTENDED_COMMANDS, mask);
}

DWORD JcSendJobCommandsIfEnabled(SettingsContext* ctx, DWORD mask) {
    return StgConstTrue() ? JcSendJobCommands(ctx, mask) : 0;
}

DWORD JcSendExtendedCommandsIfEnabled(SettingsContext* ctx, DWORD mask) {
    return StgConstTrue() ? JcSendExtendedCommands(ctx, mask) : 0;
}

DWORD JcWriteItemsOnce(SettingsContext* ctx, DWORD mask) { return JcSendExtendedCommandsIfEnabled(ctx, mask); }

void JcRestoreInfoItems(SettingsContext* ctx, DWORD mask) {
    jc::ForMaskedInfoItems(ctx, mask, [](SettingsContext* c, const jc::TypeRow&, ItemDescriptor* item) {
        CmnReadItemByAltName(c->printer, c, item);
    });
}
