// The engine of the conflict API: applies "@PJL SET" lines to a handle's settings,
// keeps the record of the items the job text speaks of, writes every command of the
// job back from the settled values and compares that with the job's base text. The
// same comparison on settings that are put back afterwards decides which values are
// possible without disturbing the rest of the job.
#include <cstring>
#include <initializer_list>

#include "common/modeldata/modeldata.h"
#include "common/settings/cnd_conditions.h"
#include "data/item_ids.h"
#include "settingsapi/exc.h"

namespace {

// Keeps three views of a job in step: the context's settings, the handle's recorded and values
// arrays, and the base text. PjlApplyLine moves a line into the first two, so it runs before
// PjlComputeChanges, which writes the lines again from the record, stores the differing ones as
// change and rewrites base. PjlTryValue does the same writing and comparison on settings and
// record that it saves first and puts back. Items up to kExcLastContextItem live in the settings
// and are read back from there; PjlSetRecorded keeps higher ones in the record alone.
constexpr uint32_t kStapleSwitch = 63;
constexpr uint32_t kPunchSwitch = 62;

// A PjlText freed on every path.
struct Text {
    PjlText t{};
    // A constructor cannot report a failed start here, so callers test ok before the first append.
    Text() { ok = PjlTextStart(&t) == 0; }
    ~Text() { PjlTextFree(&t); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    const char* data() const { return t.data; }
    bool ok;
};

// A block from the settings heap, freed on every path.
struct Block {
    void* p;
    explicit Block(uint32_t size) : p(StgAllocZero(size)) {}
    ~Block() { StgFree(p); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

// The DEVMODE part of the settings, copied and put back.
class DevmodeCopy {
public:
    explicit DevmodeCopy(SettingsContext* ctx) : ctx_(ctx), copy_(DmGetDevmodeSize()) {
        // Without a DEVMODE to copy, the block is freed and its pointer cleared, so ok() answers
        // for both failures and the Block destructor does not free it a second time.
        if (copy_.p && DmGetContextDevmode(ctx)) std::memcpy(copy_.p, DmGetContextDevmode(ctx), DmGetDevmodeSize());
        else copy_.p = (StgFree(copy_.p), nullptr);
    }
    bool ok() const { return copy_.p != nullptr; }
    // The destructor does not do this: whoever changes the settings has to call it on the way out.
    void Restore() {
        if (ok()) std::memcpy(DmGetContextDevmode(ctx_), copy_.p, DmGetDevmodeSize());
    }

private:
    SettingsContext* ctx_;
    Block copy_;
};

// The place of a binding code in its group of three: 17, 18 and 19 give 0, 1 and 2, and so do 20,
// 21 and 22. Subtracting it yields the group's base code; adding it to another base keeps the
// place in another group.
int Offset(uint32_t code) {
    switch (code) {
        case 2: case 18: case 21: return 1;
        case 3: case 19: case 22: return 2;
        default: return 0;
    }
}

// A binding code combined with the recorded booklet kind.
uint32_t BindingWithBooklet(const ExcHandle* handle, uint32_t code) {
    if (!PjlIsRecorded(handle, kExcBookletItem)) return code;
    int count = 0;
    const PjlBookletKind* kinds = PjlGetBookletKinds(&count);
    // With a recorded kind of base code 17, code 3 becomes 17 + 2 = 19. A kind that the table does
    // not hold leaves the code as it was.
    for (int i = 0; i < count; ++i)
        if (uint32_t(kinds[i].kind) == PjlRecordedValue(handle, kExcBookletItem))
            return uint32_t(kinds[i].baseCode) + uint32_t(Offset(code));
    return code;
}

// The booklet kind again from the recorded binding code.
void RederiveBooklet(ExcHandle* handle) {
    if (!PjlIsRecorded(handle, QDV_qdmDuplexType) || !PjlIsRecorded(handle, kExcBookletItem)) return;
    const uint32_t code = PjlRecordedValue(handle, QDV_qdmDuplexType);
    // Code 22 has offset 2 and so base 20, and the kind with that base code is stored. When no
    // kind has it, the recorded one stays.
    const uint32_t base = code - uint32_t(Offset(code));
    int count = 0;
    const PjlBookletKind* kinds = PjlGetBookletKinds(&count);
    for (int i = 0; i < count; ++i)
        if (uint32_t(kinds[i].baseCode) == base) handle->values[kExcBookletItem - 1] = kinds[i].kind;
}

uint32_t ItemValue(SettingsContext* ctx, uint32_t item) { return uint32_t(StgGetItemValue(ctx, WORD(item), nullptr)); }

// The value of the first line named `name`; false when no line names it.
bool LineValue(const char* text, const char* name, char (&value)[kPjlTokenSize]) {
    value[0] = 0;
    if (!text) return false;
    // The line at the offset from PjlFindValue is parsed again to confirm its name. This tells a
    // line with an empty value from a missing line, which an empty value text alone would not.
    const int before = PjlFindValue(text, name, value);
    char found[kPjlTokenSize], ignored[kPjlTokenSize];
    return PjlParseLine(text + before, found, ignored) > 0 && std::strcmp(found, name) == 0;
}

bool IsFeedEdge(const char* name) { return std::strcmp(name, PjlGetFeedEdge()->name) == 0; }

// Without a recorded staple or punch switch, no feed edge line is written or checked and no edge
// counts as possible.
bool FeedEdgeRelevant(const ExcHandle* handle) {
    return PjlIsRecorded(handle, kStapleSwitch) || PjlIsRecorded(handle, kPunchSwitch);
}

// The feed edge the settings need: 0 short edge, 1 long edge, 2 either.
int NeededFeedEdge(SettingsContext* ctx) {
    // The short edge is asked first and wins if both conditions hold. The result is also the index
    // into PjlGetFeedEdge()->values, so the numbers and that table must keep the same order.
    if (CndNeedsShortEdgeFeed(ctx)) return 0;
    return CndNeedsLongEdgeFeed(ctx) ? 1 : 2;
}

// kRegenerate writes the edge the settings need. kCheck writes nothing unless the candidate asked
// for another edge than the base has, and then it reports the base's.
enum FeedMode { kRegenerate, kCheck };

// The FORCEFEED line, which no item carries. 0 when the candidate is a FORCEFEED
// line (the base must then stay), else 1; -1 when no memory.
int AddForceFeedLine(PjlText* text, ExcHandle* handle, const char* candidate, FeedMode mode) {
    char base[kPjlTokenSize];
    if (!FeedEdgeRelevant(handle) || !LineValue(handle->base, PjlGetFeedEdge()->name, base) || !base[0]) return 1;
    char name[kPjlTokenSize], asked[kPjlTokenSize];
    if (candidate && PjlParseLine(candidate, name, asked) > 0 && IsFeedEdge(name)) {
        if (mode == kCheck && std::strcmp(asked, base) != 0 &&
            PjlWriteSetLine(text, PjlGetFeedEdge()->name, base) != 0)
            return -1;
        return 0;
    }
    if (mode == kRegenerate &&
        PjlWriteSetLine(text, PjlGetFeedEdge()->name, PjlGetFeedEdge()->values[NeededFeedEdge(handle->context)]) != 0)
        return -1;
    return 1;
}

// One command's line from a recorded value; 0, or -1 when no memory.
int WriteCommand(PjlText* out, ExcHandle* handle, const PjlCommandRecord* record, uint32_t value) {
    SettingsContext* ctx = handle->context;
    char text[kPjlTokenSize];
    if (record->flags & PJLF_NODE) {
        const BYTE* node = PjlFindModelNode(ctx, record->item, record->variant);
        const BYTE* commands = node ? MdlNodeCommands(node) : nullptr;
        if (!commands) return 0;
        auto before = reinterpret_cast<LPCSTR>(MdlGetLink(commands, MDL_COMMANDS_BEFORE));
        auto after = reinterpret_cast<LPCSTR>(MdlGetLink(commands, MDL_COMMANDS_AFTER));
        if (PjlNodeValueToText(ctx, node, value, record->kind, int(sizeof text), text) == 0) text[0] = 0;
        // The node's own texts around the value, written even when the value has no text.
        for (LPCSTR part : {before, static_cast<LPCSTR>(text), after})
            if (part && PjlTextAppend(out, part) != 0) return -1;
        return 0;
    }
    int index = 0;
    const int needed = PjlFindListEntryText(handle, record, value, int(sizeof text), text, &index);
    // A value that has no text under the present record writes no line and is not an error.
    if (needed == 0 || needed > int(sizeof text)) return 0;
    if (PjlWriteSetLine(out, record->name, text) != 0) return -1;
    for (const PjlExtraLine* line = PjlValueAt(record, index)->extraLines; line; line = line->next)
        if (PjlWriteSetLine(out, line->name, line->value) != 0) return -1;
    return 0;
}

// Every command of the job from the recorded values, in item order, then the feed
// edge; -1 when no memory.
int Regenerate(PjlText* out, ExcHandle* handle, const char* candidate) {
    const PjlCommandTable* table = PjlGetCommandTable(nullptr);
    // Marks the table records already written, since an item and a mapped switch item can lead to
    // the same command. Records from index 64 on are passed over, so a longer table needs a larger
    // array.
    bool written[64] = {};
    for (uint32_t n = 1; n <= uint32_t(kExcRecordedItems); ++n) {
        if (!PjlIsRecorded(handle, n)) continue;
        uint32_t item = n;
        const PjlCommandRecord* record = PjlFindCommandByItem(handle->context, n, PJLU_JOB);
        if (!record) {
            // An item without a job command may be a switch: the command of its target item is
            // written instead, with the value recorded for the target.
            item = PjlMapSwitchItem(n);
            record = item ? PjlFindCommandByItem(handle->context, item, PJLU_JOB) : nullptr;
        }
        if (!record) continue;
        const ptrdiff_t at = record - table->records;
        if (at < 0 || at >= ptrdiff_t(sizeof written) || written[at]) continue;
        written[at] = true;
        if (WriteCommand(out, handle, record, PjlRecordedValue(handle, item)) != 0) return -1;
    }
    return AddForceFeedLine(out, handle, candidate, kRegenerate) < 0 ? -1 : 0;
}

// The lines of R that the caller must hear of; -1 when no memory.
int DiffLines(PjlText* out, const char* base, const char* regenerated, const char* candidate) {
    char name[kPjlTokenSize], value[kPjlTokenSize], b[kPjlTokenSize], k[kPjlTokenSize];
    for (const char* p = regenerated; p;) {
        const int n = PjlParseLine(p, name, value);
        if (n <= 0) break;
        p += n;
        // Commands that the base does not have, or has with an empty value, are not reported.
        if (!LineValue(base, name, b) || !b[0]) continue;
        const bool asked = candidate && LineValue(candidate, name, k);
        // With base 1, a settled 2 is silent if the candidate asked for 2, and reported if it
        // asked for 3 or did not name the command. A settled 1 is reported if the candidate asked
        // for 2, since the request did not take hold, and silent if the command was not asked for.
        const bool report = std::strcmp(value, b) != 0 ? !asked || std::strcmp(k, value) != 0
                                                       : asked && std::strcmp(k, value) != 0;
        if (report && PjlWriteSetLine(out, name, value) != 0) return -1;
    }
    return 0;
}

// The base in the writer's form with the settled values; -1 when no memory.
int RebuildBase(PjlText* out, ExcHandle* handle, const char* regenerated, const char* candidate) {
    char name[kPjlTokenSize], old[kPjlTokenSize], value[kPjlTokenSize];
    for (const char* p = handle->base; p;) {
        const int n = PjlParseLine(p, name, old);
        if (n <= 0) break;
        p += n;
        const char* take = nullptr;
        // The settled value comes first. If the command was not written again but there is a
        // candidate, a known job command takes the candidate's value or else keeps its old one;
        // other lines are dropped. Lines stay in the base's order and no command is added.
        if (LineValue(regenerated, name, value)) take = value;
        else if (candidate && PjlFindCommand(handle, name, PJLU_JOB))
            take = LineValue(candidate, name, value) ? value : old;
        if (take && PjlWriteSetLine(out, name, take) != 0) return -1;
    }
    return 0;
}

// A copy of the text with its NUL into *text and *length; false when no memory.
bool Store(const PjlText& from, char** text, int32_t* length) {
    if (from.length >= INT32_MAX) return false;
    auto* copy = static_cast<char*>(StgAllocZero(uint32_t(from.length) + 1));
    if (!copy) return false;
    std::memcpy(copy, from.data, size_t(from.length));
    // The old text goes after the copy exists, so a failure leaves *text and *length as they were.
    // The zeroed block supplies the NUL, which *length counts.
    StgFree(*text);
    *text = copy;
    *length = from.length + 1;
    return true;
}

// Writes and records a value without resolution, as a trial does.
void TrialSet(ExcHandle* handle, uint32_t item, uint32_t value) { PjlSetRecorded(handle, item, value, false); }

}  // namespace

// Items count from 1 and sit at item - 1 in both arrays. Numbers outside the range are ignored, so
// callers may pass an item from a table without a test.
void PjlRecordValue(ExcHandle* handle, uint32_t item, uint32_t value) {
    if (item < 1 || item > uint32_t(kExcRecordedItems)) return;
    handle->recorded[item - 1] = 1;
    handle->values[item - 1] = int32_t(value);
}

bool PjlIsRecorded(const ExcHandle* handle, uint32_t item) {
    return item >= 1 && item <= uint32_t(kExcRecordedItems) && handle->recorded[item - 1];
}

// 0 also stands for an item outside the range, so PjlIsRecorded has to be asked where the
// difference matters.
uint32_t PjlRecordedValue(const ExcHandle* handle, uint32_t item) {
    return item >= 1 && item <= uint32_t(kExcRecordedItems) ? uint32_t(handle->values[item - 1]) : 0;
}

// An item outside the range never differs, which makes a resolving PjlSetRecorded do nothing for
// it.
bool PjlRecordDiffers(const ExcHandle* handle, uint32_t item, uint32_t value) {
    return item >= 1 && item <= uint32_t(kExcRecordedItems) &&
           !(PjlIsRecorded(handle, item) && PjlRecordedValue(handle, item) == value);
}

// Records the value, writes it to the settings when the item lives there, and with resolve also
// runs the node's actions. Those may change other settings, so the whole record is read again
// afterwards. Without resolve neither happens, and the caller refreshes the record once everything
// is set.
void PjlSetRecorded(ExcHandle* handle, uint32_t item, uint32_t value, bool resolve) {
    // An equal value returns before the actions run again; a call without resolve skips this test
    // and writes anyway.
    if (resolve && !PjlRecordDiffers(handle, item, value)) return;
    PjlRecordValue(handle, item, value);
    if (item < 1 || item > kExcLastContextItem) return;
    StgSetItemValue(handle->context, WORD(item), value);
    if (!resolve) return;
    if (const BYTE* node = PjlFindModelNode(handle->context, item, 0)) MdlRunNodeActions(node, handle->context);
    PjlRefreshRecorded(handle);
}

// The settings overrule the record for items up to kExcLastContextItem, while items that were not
// recorded stay so. The booklet kind comes last because it is derived from the recorded binding
// code.
void PjlRefreshRecorded(ExcHandle* handle) {
    for (uint32_t n = 1; n <= kExcLastContextItem; ++n)
        if (handle->recorded[n - 1]) handle->values[n - 1] = int32_t(ItemValue(handle->context, n));
    RederiveBooklet(handle);
}

// A record without an item is present if it is marked special. Otherwise its item and the items of
// all preset pairs must be recorded; their values are not compared.
bool PjlCommandPresent(const ExcHandle* handle, const PjlCommandRecord* record) {
    if (!record) return false;
    if (record->item == 0) return (record->flags & PJLF_SPECIAL) != 0;
    if (!PjlIsRecorded(handle, record->item)) return false;
    for (const ConditionChain* p = record->presetPairs; p; p = p->next)
        if (!PjlIsRecorded(handle, uint32_t(p->item))) return false;
    return true;
}

// Returns -1 for a number that cannot be converted; an unknown value text or a missing node gives
// 0. The preset pairs have been applied by then, so neither result means that nothing changed.
int PjlApplyLine(ExcHandle* handle, const PjlCommandRecord* record, const char* value, bool resolve) {
    SettingsContext* ctx = handle->context;
    for (const ConditionChain* p = record->presetPairs; p; p = p->next)
        PjlSetRecorded(handle, uint32_t(p->item), p->value, resolve);
    if (record->flags & PJLF_NODE) {
        const BYTE* node = PjlFindModelNode(ctx, record->item, record->variant);
        if (!node || record->item > kExcLastContextItem) return 0;
        uint32_t v = 0;
        if (!PjlNodeTextToValue(ctx, node, record->kind, value, &v)) return -1;
        StgSetValueCode(ctx, WORD(record->item), v);
        // The text was turned into a value code, while the record keeps item values, so the item
        // is read back instead of recording v.
        PjlRecordValue(handle, record->item, ItemValue(ctx, record->item));
        return 0;
    }
    if (record->item == 0) return 0;  // FORCEFEED: no item
    const PjlValueEntry* entry = PjlFindValueEntry(ctx, record, value);
    if (!entry) return 0;
    for (const ConditionChain* p = entry->setList; p; p = p->next)
        PjlSetRecorded(handle, uint32_t(p->item), p->value, resolve);
    // A neutral entry brings its set list but no value of its own, so the item is recorded with
    // what the settings now hold.
    if (entry->flags & PJLV_NEUTRAL) {
        if (record->item <= kExcLastContextItem) PjlRecordValue(handle, record->item, ItemValue(ctx, record->item));
        return 0;
    }
    uint32_t code = uint32_t(entry->value);
    if (record->flags & PJLF_BINDING) {
        code = BindingWithBooklet(handle, code);
    } else if ((record->flags & PJLF_BOOKLET_KIND) && PjlIsRecorded(handle, QDV_qdmDuplexType)) {
        // The kind is recorded before the binding is combined, because BindingWithBooklet reads it
        // from the record. With binding 3 and a kind of base code 20, the new binding is 22.
        PjlSetRecorded(handle, kExcBookletItem, code, resolve);
        const uint32_t binding = BindingWithBooklet(handle, PjlRecordedValue(handle, QDV_qdmDuplexType));
        PjlSetRecorded(handle, QDV_qdmDuplexType, binding, resolve);
    }
    PjlSetRecorded(handle, record->item, code, resolve);
    return 0;
}

// Returns 1 with the lines in change, 0 when there is nothing to report and -1 on failure. With 0,
// change keeps its earlier text, so the result has to be read first.
int PjlComputeChanges(ExcHandle* handle, const char* candidate) {
    MdlRefreshPaperItems(handle->context);
    PjlRefreshRecorded(handle);
    Text regenerated, change;
    if (!regenerated.ok || !change.ok) return -1;
    if (Regenerate(&regenerated.t, handle, candidate) != 0) return -1;
    if (DiffLines(&change.t, handle->base, regenerated.data(), candidate) != 0) return -1;
    const int carryOn = AddForceFeedLine(&change.t, handle, candidate, kCheck);
    if (carryOn < 0) return -1;
    int result = 0;
    if (change.t.length > 0) result = Store(change.t, &handle->change, &handle->changeLength) ? 1 : -1;
    if (carryOn == 0 || result < 0) return result;
    Text rebuilt;
    if (!rebuilt.ok || RebuildBase(&rebuilt.t, handle, regenerated.data(), candidate) != 0) return -1;
    // A job with no lines left has a null base, not an empty text, and PjlTryValue refuses every
    // value in that state.
    if (rebuilt.t.length == 0) {
        StgFree(handle->base);
        handle->base = nullptr;
        handle->baseLength = 0;
    } else if (!Store(rebuilt.t, &handle->base, &handle->baseLength)) {
        return -1;
    }
    return result;
}

bool PjlIsValueAvailable(SettingsContext* ctx, const PjlCommandRecord*, const PjlValueEntry* entry) {
    if (!entry || PjlIsNeverOffered(entry)) return false;
    return MdlEvalConditionChain(ctx, entry->condition);
}

bool PjlTryValue(ExcHandle* handle, const PjlCommandRecord* record, const PjlValueEntry* entry) {
    SettingsContext* ctx = handle->context;
    if (!handle->base || !ctx || !entry || !PjlIsValueAvailable(ctx, record, entry)) return false;
    // One block holds a flag byte and a 4-byte value for each item, all flags first.
    const uint32_t arrays = uint32_t(kExcRecordedItems) * (1 + sizeof(int32_t));
    Block saved(arrays);
    DevmodeCopy devmode(ctx);
    Text candidate, regenerated, change;
    if (!saved.p || !devmode.ok() || !candidate.ok || !regenerated.ok || !change.ok) return false;
    auto* flags = static_cast<BYTE*>(saved.p);
    auto* values = reinterpret_cast<int32_t*>(flags + kExcRecordedItems);
    std::memcpy(flags, handle->recorded, size_t(kExcRecordedItems));
    std::memcpy(values, handle->values, size_t(kExcRecordedItems) * sizeof(int32_t));

    // The order settles conflicts: when they name the same item, a preset pair overwrites the
    // entry's value and the set list overwrites both. From here to the restore no path may return.
    if (!(entry->flags & PJLV_NEUTRAL)) TrialSet(handle, record->item, uint32_t(entry->value));
    for (const ConditionChain* p = record->presetPairs; p; p = p->next) TrialSet(handle, uint32_t(p->item), p->value);
    for (const ConditionChain* p = entry->setList; p; p = p->next) TrialSet(handle, uint32_t(p->item), p->value);
    if ((record->flags & PJLF_BOOKLET_KIND) && PjlIsRecorded(handle, QDV_qdmDuplexType))
        TrialSet(handle, QDV_qdmDuplexType, BindingWithBooklet(handle, PjlRecordedValue(handle, QDV_qdmDuplexType)));
    bool possible = PjlWriteSetLine(&candidate.t, record->name, entry->text) == 0;
    if (possible) {
        MdlRefreshPaperItems(ctx);
        PjlRefreshRecorded(handle);
        // Possible means an empty comparison: no line written again departs from the candidate for
        // its own command, or from the base for the others.
        possible = Regenerate(&regenerated.t, handle, candidate.data()) == 0 &&
                   DiffLines(&change.t, handle->base, regenerated.data(), candidate.data()) == 0 &&
                   change.t.length == 0;
    }

    // Settings and record go back together, also after a failed attempt; restoring one alone would
    // leave them in disagreement.
    devmode.Restore();
    std::memcpy(handle->recorded, flags, size_t(kExcRecordedItems));
    std::memcpy(handle->values, values, size_t(kExcRecordedItems) * sizeof(int32_t));
    return possible;
}

// The match is exact: when either edge will do, NeededFeedEdge gives 2 and index 2 alone is
// available.
bool PjlForceFeedAvailable(ExcHandle* handle, int index) {
    return FeedEdgeRelevant(handle) && NeededFeedEdge(handle->context) == index;
}

namespace {

// The item value a numeric value settles at, the settings put back.
uint32_t TryNumericValue(SettingsContext* ctx, const PjlCommandRecord* record, uint32_t value) {
    DevmodeCopy devmode(ctx);
    // Without a copy the settings could not be put back, so the value is returned untried.
    if (!devmode.ok()) return value;
    const WORD item = WORD(record->item);
    if (record->flags & PJLF_NODE) StgSetValueCode(ctx, item, value);
    else StgSetItemValue(ctx, item, value);
    MdlRefreshPaperItems(ctx);
    const uint32_t settled = ItemValue(ctx, item);
    devmode.Restore();
    return settled;
}

int AppendEntry(PjlText* list, const char* text) {
    if (PjlTextAppend(list, text) != 0) return -1;
    return PjlTextPut(list, 0);
}

}  // namespace

// Appends the values as NUL-ended texts and closes a list that is not empty with another NUL. With
// possibleNow, feed edges and listed values are tested against the job, and the two ends of a
// numeric range are shown as they settle.
int PjlListCommandValues(ExcHandle* handle, const PjlCommandRecord* record, bool possibleNow, PjlText* list) {
    SettingsContext* ctx = handle->context;
    const PjlFeedEdge* feed = PjlGetFeedEdge();
    if (record->flags & PJLF_FEED_EDGE) {
        for (int i = 0; i < feed->valueCount; ++i)
            if ((!possibleNow || PjlForceFeedAvailable(handle, i)) && AppendEntry(list, feed->values[i]) != 0)
                return -1;
    } else if (record->flags & PJLF_OWN_LIST) {
        for (int i = 0; i < PjlValueCount(record); ++i) {
            const PjlValueEntry* entry = PjlValueAt(record, i);
            const bool hidden = entry->flags & PJLV_HIDDEN;
            bool listed;
            // A hidden entry is left out of the general list, but one with a condition is still
            // listed as possible if its trial succeeds.
            if (!possibleNow)
                listed = !hidden && (!(record->usage & PJLU_PRINTER_OPTION) ||
                                     MdlEvalMappedConditionChain(ctx, entry->condition));
            else
                listed = (!hidden || entry->condition) && PjlTryValue(handle, record, entry);
            if (listed && AppendEntry(list, entry->text) != 0) return -1;
        }
    } else if ((record->flags & PJLF_NODE) && record->kind == PJLK_NUMERIC) {
        const PjlRangeRecord* range = PjlCommandRange(record);
        if (possibleNow && range && range->condition && !MdlEvalConditionChain(ctx, range->condition)) return 0;
        const BYTE* node = PjlFindModelNode(ctx, record->item, record->variant);
        const BYTE* data = node && MdlKindOf(MdlNodeKindWord(node)) == MDL_KIND_NUMERIC ? MdlNodeData(node) : nullptr;
        if (!data) return 0;
        // Minimum, maximum and a third number, in this order. The third is a signed 16-bit field
        // taken as unsigned, so a stored -1 counts as 65535.
        uint32_t numbers[3] = {uint32_t(MdlNumericMinimum(data)), uint32_t(MdlNumericMaximum(data)),
                               uint32_t(uint16_t(MdlGet<SHORT>(data, offsetof(NumericValue, number1))))};
        for (int i = 0; i < 3; ++i) {
            if (possibleNow && i < 2) numbers[i] = TryNumericValue(ctx, record, numbers[i]);
            char text[kPjlTokenSize];
            // A number without text is left out, so the list can hold fewer than three entries.
            if (PjlNodeValueToText(ctx, node, numbers[i], PJLK_NUMERIC, int(sizeof text), text) > 0 &&
                AppendEntry(list, text) != 0)
                return -1;
        }
    }
    if (list->length > 0 && PjlTextPut(list, 0) != 0) return -1;
    return 0;
}
