// Capability answers that combine several settings, stored user lists or model
// conditions: colour, job types, scaling, mark sheets, watermarks, folding, two-plane
// stamps, authentication, presets, load sharing, duplex and N-up types. An answer
// that changes settings to see what the model would offer puts them back before it
// returns.
#include <algorithm>
#include <cstring>

#include "data/dialog_ids.h"
#include "settingsapi/api_caps_internal.h"
#include "data/item_ids.h"

namespace {

// Ids of answers that other answers here build on. Four are asked through ApiCapsAsk; 85 goes
// through ApiIsSupported and ApiQueryCapability.
constexpr DWORD kCapsSourceValues = 2;
constexpr DWORD kCapsDuplex = 25;
constexpr DWORD kCapsWatermark = 31;
constexpr DWORD kCapsMarkSheet = 23;
constexpr DWORD kCapsPresetValues = 85;

constexpr DWORD kAutoSource = 7;       // DMBIN_AUTO: not a source of its own
constexpr LONG kFirstStampValue = 256;
constexpr DWORD kNupKindWithTypes = 9;
// Bytes per name in a name list, terminator included; name i starts at byte i * 64.
constexpr int kNameSlot = 64;

LONG Value(SettingsContext* ctx, WORD item) { return LONG(StgGetItemValue(ctx, item, nullptr)); }
bool Usable(SettingsContext* ctx, WORD item) { return ApiIsOptionUsable(ctx, item, 0, 1) != FALSE; }
bool LocksOn(SettingsContext* ctx) { return StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) != FALSE; }

// The DEVMODE part of the settings, put back when the holder goes.
class DevmodeHold {
public:
    // The copy is taken here, so the holder must be declared before the first StgSetItemValue of a
    // function; the destructor then covers every return path after it.
    explicit DevmodeHold(SettingsContext* ctx) : ctx_(ctx), copy_(ApiSaveDevmodeCopy(ctx)) {}
    ~DevmodeHold() { ApiRestoreDevmodeCopy(ctx_, copy_, TRUE); }
    // Not copyable, as two holders of one copy would each put it back.
    DevmodeHold(const DevmodeHold&) = delete;
    DevmodeHold& operator=(const DevmodeHold&) = delete;
    // To be tested before any setting is changed: without a copy there is no state to return to.
    bool ok() const { return copy_ != nullptr; }

private:
    SettingsContext* ctx_;
    void* copy_;
};

// A list element written only when there is a list.
void Put(LONG* values, LONG at, LONG value) {
    // A null list means the caller only wants the count. The index still advances, so the counting
    // call and the filling call give the same number as long as both take the same path.
    if (values) values[at] = value;
}
// Keeps null as null. An offset added to a null list would look like a real buffer to the query
// that receives it.
LONG* At(LONG* values, LONG at) { return values ? values + at : nullptr; }

// The secure authentication mode: the advanced dialog exists, its page rule does not
// withhold it, and the secure-mode item is usable.
bool SecureAuthOffered(SettingsContext* ctx) {
    DialogRecord* dialog = StgFindDialog(ctx, DLGID_ADVANCED);
    return dialog && MdlEvalRuleDisable(dialog->symbolKey, 0, ctx) != 1 && Usable(ctx, QDV_qdmPrnFuncAuthenticationSecureMode);
}

// The leading 0 of the duplex and N-up lists, which a lock of that setting removes.
LONG LeadingZero(SettingsContext* ctx, BOOL (*locked)(SettingsContext*), LONG* values) {
    // The result is also the index at which the caller's own values begin. Unlocked, types 1 and 2
    // give 0, 1, 2 and a count of 3; locked, they give 1, 2 and a count of 2. A lock counts only
    // while the admin lock feature is on.
    if (LocksOn(ctx) && locked(ctx)) return 0;
    Put(values, 0, 0);
    return 1;
}

}  // namespace

LONG ApiCapsColor(SettingsContext* ctx, DWORD, void*) {
    if (Value(ctx, QDV_qdmMachineTypeColor) != 1) return 0;
    // Under a colour lock, colour is still answered as present when the lock's info item holds 2.
    if (LocksOn(ctx) && CndIsColorLocked(ctx)) return Value(ctx, QDV_wdmLock008Info) == 2 ? 1 : 0;
    return 1;
}

LONG ApiCapsPrintMethods(SettingsContext* ctx, DWORD, void* buffer) {
    // The installed marks of the job binder and the preview stay as set.
    if (CmnIsZavudoziRozInstalled(2, ctx) == 1)
        DmSetJobBinderInstalled(ctx);
    else
        DmClearJobBinderInstalled(ctx);
    if (CmnIsZavudoziRozInstalled(8, ctx) == 1)
        DmSetPreviewInstalled(ctx);
    else
        DmClearPreviewInstalled(ctx);
    return MdlQueryOptionValues(ctx, static_cast<DWORD*>(buffer), QDV_qdmPrnMethod);
}

// Answers 1 when at least one scale type from 1 to 3 is offered: options 0 and 2 give 1, option 0
// alone gives 0. A failed query is -1, kept apart from the plain no.
LONG ApiCapsScaleSelectable(SettingsContext* ctx, DWORD, void*) {
    const int n = MdlQueryOptionValues(ctx, nullptr, QDV_qdmScaleType);
    if (n == -1) return -1;
    if (n <= 0) return 0;
    ApiCapsWork<LONG> values(n);
    // The second query must report the same count as the first, or the values read cannot be
    // relied on.
    if (!values.get() || MdlQueryOptionValues(ctx, reinterpret_cast<DWORD*>(values.get()), QDV_qdmScaleType) != n)
        return -1;
    for (int i = 0; i < n; ++i) {
        if (values.get()[i] >= 1 && values.get()[i] <= 3) return 1;
    }
    return 0;
}

// A mark sheet needs two real sources to choose between. Sources 7 and 1 leave one and answer 0;
// sources 7, 1 and 2 leave two and answer 1.
LONG ApiCapsMarkSheet(SettingsContext* ctx, DWORD, void*) {
    if (!Usable(ctx, QDV_qdmFuncSelectMark)) return 0;
    const LONG n = ApiCapsAsk(ctx, kCapsSourceValues, nullptr);
    if (n <= 0) return 0;
    ApiCapsWork<LONG> values(n);
    // Without working memory automatic selection is counted as a source too.
    if (!values.get()) return n > 1 ? 1 : 0;
    const LONG filled = ApiCapsAsk(ctx, kCapsSourceValues, values.get());
    LONG sources = 0;
    // Bounded by both counts, so a shorter second answer leaves no unfilled element counted, and
    // -1 skips the loop and ends in 0.
    for (LONG i = 0; i < filled && i < n; ++i) {
        if (DWORD(values.get()[i]) != kAutoSource) ++sources;
    }
    return sources > 1 ? 1 : 0;
}

LONG ApiCapsWatermarkKinds(SettingsContext* ctx, DWORD, void* buffer) {
    if (ApiCapsAsk(ctx, kCapsWatermark, nullptr) != 1) return 0;
    int count = 0;
    const DWORD* kinds = ApiGetCapsKindList(&count);
    auto* values = static_cast<LONG*>(buffer);
    LONG kept = 0;
    for (int i = 0; kinds && i < count; ++i) {
        // Kinds 3 and 128 depend on more than the watermark answer: 3 on the overlay button of the
        // edit dialog, 128 on an active level of at least 3 together with function flag 1. Skipped
        // kinds leave no gap, because the index moves only for kept ones.
        if (kinds[i] == 3 && ApiIsControlUsable(ctx, DLGID_EDIT, CTLID_EDIT_BUTTON_OVERLAY, 1) != 1) continue;
        if (kinds[i] == 128 && (ApiGetActiveLevel() < 3 || !ApiHasFuncFlags(ctx, 1))) continue;
        Put(values, kept++, LONG(kinds[i]));
    }
    return kept;
}

LONG ApiCapsWatermarkValues(SettingsContext* ctx, DWORD, void* buffer) {
    if (ApiCapsAsk(ctx, kCapsWatermark, nullptr) != 1) return 0;
    const int n = std::max(PrsGetStampCount(ctx), 0);
    auto* values = static_cast<LONG*>(buffer);
    if (!values) return n + 1;
    values[0] = kFirstStampValue;
    // Taken after the count-only return, so that a counting call applies no stamp. Each
    // PrsApplyStamp below changes the settings that the next line reads.
    ApiCapsHistoryHold hold(ctx);
    for (int i = 0; i < n; ++i) {
        PrsApplyStamp(ctx, i);
        // Stored ids are handed out one higher: a stamp whose id item reads 0 is listed as 1. With
        // three stamps the list is 256 and three such values, a count of 4.
        values[i + 1] = Value(ctx, QDV_qdmWmID) + 1;
    }
    return n + 1;
}

LONG ApiCapsWatermarkNames(SettingsContext* ctx, DWORD, void* buffer) {
    if (ApiCapsAsk(ctx, kCapsWatermark, nullptr) != 1) return 0;
    const int n = std::max(PrsGetStampCount(ctx), 0);
    auto* slots = static_cast<LPSTR>(buffer);
    if (!slots) return n + 1;
    // Slot 0 stands for the leading 256 of ApiCapsWatermarkValues and has no name. Stamp i takes
    // slot i + 1, so names and values pair up by index.
    slots[0] = 0;
    LONG result = n + 1;
    ApiCapsHistoryHold hold(ctx);
    for (int i = 0; i < n; ++i) {
        PrsApplyStamp(ctx, i);
        LPSTR slot = slots + size_t(i + 1) * kNameSlot;
        const LONG kind = Value(ctx, QDV_qdmWmKind);
        // The kind chooses which item holds the name: 1 and 128 the character name, 2 and 3 the
        // image name. A stamp of another kind keeps its place with an empty name, which holds the
        // pairing with the values.
        const WORD textItem = (kind == 1 || kind == 128) ? QDV_wdmWmCharName : (kind == 2 || kind == 3) ? QDV_wdmWmImageName : 0;
        const auto* text = textItem ? reinterpret_cast<const char*>(StgGetItemValue(ctx, textItem, nullptr)) : nullptr;
        if (!text) {
            slot[0] = 0;
            continue;
        }
        // A name longer than the slot is not cut: that could split a double-byte character.
        const size_t length = strnlen(text, kNameSlot);
        // strnlen stops at 64, so 63 bytes is the longest name that fits with its terminator. One
        // longer name turns the whole answer to -1, yet the loop goes on to the later stamps.
        if (length >= size_t(kNameSlot)) {
            result = -1;
            continue;
        }
        memcpy(slot, text, length + 1);
    }
    return result;
}

LONG ApiCapsMarkPapers(SettingsContext* ctx, DWORD, void* buffer) {
    if (ApiCapsAsk(ctx, kCapsMarkSheet, nullptr) != 1) return 0;
    auto* values = static_cast<LONG*>(buffer);
    const BYTE* node = MdlGetItemNode(QDV_qdmMarkPaperType, ctx);
    if (node && !MdlIsOptionDisabled(node, 0, ctx)) {
        const int n = MdlQueryOptionValues(ctx, reinterpret_cast<DWORD*>(values), QDV_qdmMarkPaperType);
        if (n == -1) return values ? -1 : 2;
        // The 0 goes after the model's own papers: three options put it at index 3 and answer 4,
        // so the list needs one element more than the query reports.
        Put(values, n, 0);
        return n + 1;
    }
    Put(values, 0, 1);
    Put(values, 1, 0);
    return 2;
}

LONG ApiCapsFoldValues(SettingsContext* ctx, DWORD, void* buffer) {
    auto* values = static_cast<LONG*>(buffer);
    Put(values, 0, 0);
    if (Value(ctx, QDV_qdmOutputOption3TypeFoldingUnit) == 0) return 1;
    for (LONG v = 1; v <= 3; ++v) Put(values, v, v);
    return 4;
}

LONG ApiCapsTwoPlaneValues(SettingsContext* ctx, DWORD, void* buffer) {
    auto* values = static_cast<LONG*>(buffer);
    LONG count = 0;
    // The two tests are independent and the list is packed: with only the image control usable,
    // value 2 stands at index 0.
    if (ApiIsControlUsable(ctx, DLGID_DIALOG_STAMP_CHAR, CTLID_STAMP_CHAR_TWO_PLANE, 3) == 1) Put(values, count++, 1);
    if (ApiIsControlUsable(ctx, DLGID_DIALOG_STAMP_IMAGE, CTLID_STAMP_IMAGE_TWO_PLANE, 3) == 1) Put(values, count++, 2);
    return count;
}

LONG ApiCapsAuthentication(SettingsContext* ctx, DWORD, void*) {
    if (!Usable(ctx, QDV_qdmPrnFuncAuthenticationMode)) return 0;
    // This answer is also the highest value ApiCapsAuthenticationValues lists: 1 goes with 0, 1
    // and 2 goes with 0, 1, 2. Both rest on the same two tests and must change together.
    return SecureAuthOffered(ctx) ? 2 : 1;
}

LONG ApiCapsAuthenticationValues(SettingsContext* ctx, DWORD, void* buffer) {
    if (!Usable(ctx, QDV_qdmPrnFuncAuthenticationMode)) return 0;
    auto* values = static_cast<LONG*>(buffer);
    Put(values, 0, 0);
    Put(values, 1, 1);
    if (!SecureAuthOffered(ctx)) return 2;
    Put(values, 2, 2);
    return 3;
}

LONG ApiCapsPresetNames(SettingsContext* ctx, DWORD, void* buffer) {
    // The count is asked as an outside program asks it, through the dispatcher.
    const LONG n = ApiIsSupported(0, kCapsPresetValues) ? ApiQueryCapability(ctx, kCapsPresetValues, nullptr) : 0;
    auto* slots = static_cast<LPSTR>(buffer);
    if (!slots || n <= 0) return n;
    LONG result = n;
    for (LONG i = 0; i < n; ++i) {
        WCHAR key[64];
        PrsFormatPresetKey(key, DWORD(i), 1);
        // Cleared anew for each preset, so no name can carry over from the one before.
        WCHAR name[261] = {};
        CmnIniGetString(PrsGetListSection(ctx), key, u"", name, 261, CmnGetSettingsIniPath(ctx));
        LPSTR slot = slots + size_t(i) * kNameSlot;
        // A name that cannot be placed leaves an empty slot and makes the answer -1; the remaining
        // presets are still read.
        if (!ApiCapsPutName(name, slot, kNameSlot)) {
            slot[0] = 0;
            result = -1;
        }
    }
    return result;
}

LONG ApiCapsLoadShareValues(SettingsContext* ctx, DWORD, void* buffer) {
    LoadShareRow rows[API_LOAD_SHARE_ROWS];
    const int count = ApiGetLoadShareTable(ctx, rows);
    auto* values = static_cast<LONG*>(buffer);
    LONG n = 0;
    for (int i = 0; i < count; ++i) {
        // Only usable rows are listed, so a code's index in the list is not its row in the table.
        if (rows[i].usable) Put(values, n++, LONG(rows[i].code));
    }
    return n;
}

LONG ApiCapsDuplexTypes(SettingsContext* ctx, DWORD id, void* buffer) {
    if (ApiCapsAsk(ctx, kCapsDuplex, nullptr) == 0) return 0;
    auto* values = static_cast<LONG*>(buffer);
    const LONG lead = LeadingZero(ctx, CndIsDuplexLocked, values);
    DevmodeHold hold(ctx);
    if (!hold.ok()) return -1;
    // The types are asked for with duplex switched on, whatever the user has set. The return
    // expression is evaluated before the hold goes, so the list is taken in that state.
    StgSetItemValue(ctx, QDV_qdmFuncSelectDuplex, 1);
    return ApiCapsCommandValues(ctx, id, At(values, lead), QDV_qdmDuplexType) + lead;
}

LONG ApiCapsDuplexOptions(SettingsContext* ctx, DWORD, void* buffer) {
    if (ApiCapsAsk(ctx, kCapsDuplex, nullptr) == 0) return 0;
    auto* values = static_cast<LONG*>(buffer);
    const LONG lead = LeadingZero(ctx, CndIsDuplexLocked, values);
    // Unlike ApiCapsDuplexTypes, this asks the model under the current settings and changes none,
    // so it needs no hold. A failed query leaves just the leading element, if there is one.
    const int n = MdlQueryOptionValues(ctx, reinterpret_cast<DWORD*>(At(values, lead)), QDV_qdmDuplexType);
    return n == -1 ? lead : n + lead;
}

LONG ApiCapsNupTypes(SettingsContext* ctx, DWORD id, void* buffer) {
    auto* values = static_cast<LONG*>(buffer);
    DevmodeHold hold(ctx);
    if (!hold.ok()) return -1;
    LONG n = ApiCapsCommandValues(ctx, id, values, QDV_qdmNUPType);
    // Without the command values the kind's types would have no place in the list.
    if (n == -1) return -1;
    if (DmIsItemValueAllowed(QDV_qdmNUPPOSTKind, LONG(kNupKindWithTypes), ctx) == 1) {
        StgSetItemValue(ctx, QDV_qdmNUPPOSTKind, kNupKindWithTypes);
        // Appended behind the command values: with four of those, the types of kind 9 start at
        // index 4. A type found in both parts is listed twice.
        const int more = MdlQueryOptionValues(ctx, reinterpret_cast<DWORD*>(At(values, n)), QDV_qdmNUPType);
        if (more != -1) n += more;
    }
    return n;
}

LONG ApiCapsNupOptions(SettingsContext* ctx, DWORD, void* buffer) {
    auto* values = static_cast<LONG*>(buffer);
    // Needed for a counting call too, since the loop below sets each kind even when there is no
    // list to fill.
    DevmodeHold hold(ctx);
    if (!hold.ok()) return -1;
    LONG at = LeadingZero(ctx, CndIsNupKindLocked, values);
    const int kindCount = MdlQueryOptionValues(ctx, nullptr, QDV_qdmNUPPOSTKind);
    if (kindCount <= 0) return at;
    ApiCapsWork<LONG> kinds(kindCount);
    if (!kinds.get()) return -1;
    if (MdlQueryOptionValues(ctx, reinterpret_cast<DWORD*>(kinds.get()), QDV_qdmNUPPOSTKind) != kindCount) return at;
    for (int i = 0; i < kindCount; ++i) {
        // The detour through DWORD keeps the upper half of the 64-bit value zero; a negative LONG
        // would otherwise be sign-extended.
        StgSetItemValue(ctx, QDV_qdmNUPPOSTKind, uint64_t(DWORD(kinds.get()[i])));
        const int n = MdlQueryOptionValues(ctx, reinterpret_cast<DWORD*>(At(values, at)), QDV_qdmNUPType);
        // A kind whose query fails adds nothing and the next one continues at the same index.
        // Types shared by several kinds are repeated, as nothing here removes duplicates.
        if (n != -1) at += n;
    }
    return at;
}
