// vdlx settings: a printer's settings as an outside program sees them through the
// settings module's driver API: the module is loaded from the printer's driver
// folder, a handle is opened at the level the driver offers, and the supported
// statuses are listed by id and name with their values and the values they take.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/driver_api.h"
#include "host/host.h"
#include "host/spool_admin.h"
#include "host/status_records.h"
#include "settingsapi/vdlxexc_api.h"

namespace {

using Exports = host::DriverApiExports;
using host::RecordField;
using host::RecordFieldKind;
using host::DriverApiErrorText;
using host::FieldNumber;
using host::FieldText;
using host::FieldValueCount;
using host::ParseNumber;
using host::PutField;
using host::StatusLayout;
using host::StatusRecordLayout;
using host::kFieldSet;
using host::kFieldShown;

// Where the DEVMODE that the driver hands out keeps an item; null for an item kept
// outside it.
const VdlxDevmodeItem* FindItem(uint16_t id) {
    for (const VdlxDevmodeItem& item : kVdlxDevmodeItems)
        if (item.id == id) return &item;
    return nullptr;
}

uint32_t Le(const BYTE* at, uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n && i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
    return v;
}

// The value of an item of the DEVMODE in the bytes handed out; "" for an item kept
// outside the DEVMODE.
std::string DevmodeValue(const VdlxDevmodeItem* item, const std::vector<BYTE>& dm) {
    if (!item || item->offset + item->length > dm.size() || !item->length) return "";
    const uint32_t length = item->length;
    const BYTE* at = dm.data() + item->offset;
    const uint32_t v = Le(at, length);
    switch (item->kind) {
        case kVdlxItemBit: return std::to_string((at[item->bit / 8] >> (item->bit % 8)) & 1u);
        case kVdlxItemSigned:
            return std::to_string(length == 1 ? int8_t(v) : length == 2 ? int16_t(v) : int32_t(v));
        case kVdlxItemUnsigned: return std::to_string(v);
        case kVdlxItemWide: {
            std::u16string text;
            for (uint32_t i = 0; i + 1 < length && (at[i] | at[i + 1]); i += 2) text += char16_t(at[i] | at[i + 1] << 8);
            return "\"" + host::Utf8(text) + "\"";
        }
        case kVdlxItemAnsi: {
            const int n = int(strnlen(reinterpret_cast<const char*>(at), length));
            std::vector<WCHAR> wide(size_t(n) + 1, 0);
            if (n) MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(at), n, wide.data(), n);
            return "\"" + host::Utf8(wide.data()) + "\"";
        }
        default: return "(" + std::to_string(length) + " bytes)";
    }
}

const VdlxStatus* FindStatus(long id) {
    for (const VdlxStatus& s : kVdlxStatuses)
        if (s.id == id) return &s;
    return nullptr;
}

bool IsSwitched(long id) {
    const VdlxStatus* s = FindStatus(id);
    return s && s->switched;
}

// The item of the display unit of lengths.
constexpr uint16_t kDisplayUnitItem = 171;

// Where a switched status's record keeps the function's switch.
constexpr size_t kSwitchOffset = 28;

// The size of the records --set hands over at least: larger than any record of the
// driver API.
constexpr size_t kLargestRecord = 1024;

// ---- Status values and the values they take ----

// The capabilities that list the values a status takes: the value list and, where
// there is one, the name list of the same values with its slot width. The N-up types
// are those the model offers for each of its N-up kinds (booklet included), as the
// sheet offers them.
struct ValueSource {
    long status;
    DWORD values;
    DWORD names;
    int width;
};
constexpr ValueSource kValueSources[] = {
    {2, 2, 3, 24},      {3, 4, 5, 64},      {4, 6, 7, 64},      {7, 10, 11, 64},    {8, 15, 16, 64},
    {10, 18, 0, 0},     {14, 106, 0, 0},    {15, 103, 0, 0},    {19, 39, 0, 0},     {20, 40, 0, 0},
    {21, 41, 0, 0},     {25, 45, 0, 0},     {39, 61, 0, 0},     {51, 75, 0, 0},
    {27, 47, 0, 0},     {34, 54, 0, 0},     {56, 85, 86, 64},   {61, 93, 0, 0},     {259, 266, 267, 64},
    {260, 268, 269, 64}, {262, 266, 267, 64}, {264, 275, 0, 0},  {266, 277, 0, 0},   {267, 278, 279, 64}, {269, 281, 282, 64},
};

// A name slot of the system code page in UTF-8.
std::string SlotText(const char* slot, int width) {
    const int n = int(strnlen(slot, size_t(width)));
    if (n == 0) return "";
    std::vector<WCHAR> wide(size_t(n) + 1, 0);
    const int made = MultiByteToWideChar(CP_ACP, 0, slot, n, wide.data(), n);
    return made > 0 ? host::Utf8(std::u16string_view(wide.data(), size_t(made))) : "";
}

// One value a status takes, with its name where the driver names it ("" none).
struct ListedValue {
    LONG value;
    std::string name;
};

// The values a status takes as the driver's capabilities list them, each with its
// name from the name list of the same values; empty when they list none.
std::vector<ListedValue> ListedValues(const Exports& api, DWORD h, long id) {
    for (const ValueSource& source : kValueSources) {
        if (source.status != id) continue;
        const LONG n = api.GetCaps(h, source.values, nullptr);
        if (n <= 0 || n > 4096) return {};
        std::vector<LONG> values(size_t(n), 0);
        if (api.GetCaps(h, source.values, values.data()) != n) return {};
        std::vector<char> names;
        if (source.names && api.GetCaps(h, source.names, nullptr) == n) {
            names.assign(size_t(n) * size_t(source.width), '\0');
            if (api.GetCaps(h, source.names, names.data()) != n) names.clear();
        }
        std::vector<ListedValue> listed;
        for (LONG i = 0; i < n; ++i) {
            // A value listed again (under another kind) is one value.
            bool again = false;
            for (const ListedValue& v : listed) again = again || v.value == values[size_t(i)];
            if (again) continue;
            const char* slot = names.empty() ? nullptr : names.data() + size_t(i) * size_t(source.width);
            listed.push_back({values[size_t(i)], slot ? SlotText(slot, source.width) : std::string()});
        }
        return listed;
    }
    return {};
}

// The resolutions of the resolution ids that status 34 reads and takes.
struct ResolutionId {
    LONG id;
    int dpi;
};
constexpr ResolutionId kResolutionIds[] = {{6, 200},  {1, 300},  {2, 400},  {3, 600},  {4, 1200}, {5, 2400}, {17, 600},
                                           {18, 600}, {19, 600}, {33, 150}, {34, 300}, {35, 300}, {36, 600}, {37, 1200},
                                           {20, 600}};

// The name the driver gives a value of a status; "" when it names none. A resolution id
// is named by its resolution.
std::string ValueName(const Exports& api, DWORD h, long id, LONG value) {
    if (id == 34) {
        for (const ResolutionId& r : kResolutionIds)
            if (r.id == value) return std::to_string(r.dpi) + " dpi";
        return "";
    }
    for (const ListedValue& v : ListedValues(api, h, id))
        if (v.value == value) return v.name;
    return "";
}

// The values a status takes as the driver's capabilities give them ("" when they
// give none): each value with its name where the driver names it.
std::string AllowedValues(const Exports& api, DWORD h, long id) {
    if (id == 9) {
        const LONG most = api.GetCaps(h, 17, nullptr);
        return most > 0 ? "1 to " + std::to_string(most) : "";
    }
    // The colour adjustments, by the bounds their capabilities give as 16-bit numbers.
    for (const auto& [status, most] : {std::pair{40L, 258u}, {41L, 260u}, {42L, 262u}, {43L, 264u}}) {
        if (status != id) continue;
        const int high = int16_t(api.GetCaps(h, most, nullptr)), low = int16_t(api.GetCaps(h, most + 1, nullptr));
        return high > low ? std::to_string(low) + " to " + std::to_string(high) : "";
    }
    std::string text;
    for (const ListedValue& v : ListedValues(api, h, id)) {
        if (!text.empty()) text += ", ";
        const std::string name = id == 34 ? ValueName(api, h, id, v.value) : v.name;
        text += std::to_string(v.value) + (name.empty() ? std::string() : " " + name);
    }
    return text;
}

// A status's record as a get of the given version fills it, or without one of the
// newest layout the handle's level reads (a request for the current version fails below
// the level of that version); empty when the status cannot be read.
std::vector<BYTE> ReadStatus(const Exports& api, DWORD h, long id, DWORD version = 0) {
    for (DWORD v : {version, 3u, 2u, 1u}) {
        if (version && v != version) break;
        const LONG size = api.GetStatus(h, DWORD(id), nullptr, v);
        if (size < 8 || size > 4096) continue;
        std::vector<BYTE> record(size_t(size), 0);
        if (api.GetStatus(h, DWORD(id), record.data(), v) == size) return record;
    }
    return {};
}

// A status's record as text, through the layout of its record: the value with its name
// where the driver names it, the other fields it shows by their labels, and the switch
// of a switched status; "" when the record carries no value.
std::string RecordText(const Exports& api, DWORD h, long id, const std::vector<BYTE>& record) {
    const StatusRecordLayout& layout = StatusLayout(id);
    std::string text, more;
    bool lead = true;
    for (const RecordField& field : layout.fields) {
        if (!(field.use & kFieldShown)) continue;
        const std::string value = FieldText(field, record);
        if (value.empty()) continue;
        if (std::exchange(lead, false)) {
            text = std::string(field.label) + (*field.label ? " " : "") + value;
            long long number = 0;
            if (FieldNumber(field, record, &number))
                if (const std::string name = ValueName(api, h, id, LONG(number)); !name.empty()) text += " " + name;
            continue;
        }
        more += (more.empty() ? "" : ", ") + std::string(field.label) + (*field.label ? " " : "") + value;
    }
    if (text.empty()) return "";
    if (!more.empty()) text += " (" + more + ")";
    if (IsSwitched(id) && record.size() >= kSwitchOffset + 4)
        text += Le(record.data() + kSwitchOffset, 4) ? " (switched on)" : " (switched off)";
    return text;
}

// A status as the driver API reads it in its newest layout; "" when it cannot be read.
std::string StatusValue(const Exports& api, DWORD h, long id) {
    const std::vector<BYTE> record = ReadStatus(api, h, id);
    return record.empty() ? "" : RecordText(api, h, id, record);
}

// ---- Status names ----

const char* StatusName(long id) {
    const VdlxStatus* s = FindStatus(id);
    return s ? s->name : nullptr;
}

// The id of a status name, letter case aside; 0 for none.
long StatusByName(const std::string& name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (const VdlxStatus& n : kVdlxStatuses) {
        const std::string_view known = n.name;
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return n.id;
    }
    return 0;
}

std::string Named(long id) {
    const char* name = StatusName(id);
    return std::to_string(id) + (name ? std::string(" (") + name + ")" : std::string());
}

// ---- --set ----

struct Assignment {
    long id;
    std::vector<std::string> values;  // for the fields --set writes, in their order
    bool off;                         // NAME=off: the function of a switched status is switched off
};

// The values of an assignment with the lengths of its size fields in the display unit.
Assignment InUnits(Assignment a, bool metric);

const char kSetUsage[] = "--set takes ID=VALUE, NAME=VALUE or NAME=off (see vdlx settings --help)";

// The fields of a status's record that --set writes, in their order.
std::vector<const RecordField*> SetFields(long id) {
    std::vector<const RecordField*> fields;
    for (const RecordField& field : StatusLayout(id).fields)
        if (field.use & kFieldSet) fields.push_back(&field);
    return fields;
}

// Writes the values of an assignment into a record through the layout of the status's
// record, field after field; "" or the mistake.
std::string PutValues(const Assignment& a, std::vector<BYTE>* record) {
    size_t next = 0;
    for (const RecordField* field : SetFields(a.id)) {
        if (next == a.values.size()) break;
        const size_t n = size_t(FieldValueCount(*field));
        if (next + n > a.values.size()) return "the size needs a width and a length";
        if (std::string mistake = PutField(*field, {a.values.begin() + long(next), a.values.begin() + long(next + n)},
                                           record);
            !mistake.empty())
            return mistake;
        next += n;
    }
    return next == a.values.size() ? "" : "it takes at most " + std::to_string(next) + " values";
}

// "ID=VALUE" or "NAME=VALUE" into an assignment; "" or the mistake. VALUE is the value
// of the status's record, or the values of the fields its set writes separated by
// commas, each a number or a text as its field holds.
std::string ParseAssignment(const std::string& text, Assignment* out) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return kSetUsage;
    const std::string status = text.substr(0, eq), value = text.substr(eq + 1);
    long long id = 0;
    if (status.find_first_not_of("0123456789") == std::string::npos) {
        if (!ParseNumber(status, 1, 512, &id)) return "status ids are 1 to 512, not " + status;
        if (!StatusName(long(id))) return "status " + status + " does not exist";
    } else {
        id = StatusByName(status);
        if (!id) return "no status is named " + status + " (vdlx settings PRINTER lists them)";
    }
    const std::vector<const RecordField*> fields = SetFields(long(id));
    // An empty value is an empty text, for a status whose value is one.
    if (value.empty() && (fields.empty() || fields.front()->kind != RecordFieldKind::Text)) return kSetUsage;
    out->id = long(id);
    out->off = value == "off";
    out->values.clear();
    if (out->off) return IsSwitched(long(id)) ? "" : "status " + status + " has no switch to set off";
    if (fields.size() > 1 || (!fields.empty() && fields.front()->kind == RecordFieldKind::Pair)) {
        size_t start = 0;
        for (size_t comma; (comma = value.find(',', start)) != std::string::npos; start = comma + 1)
            out->values.push_back(value.substr(start, comma - start));
        out->values.push_back(value.substr(start));
    } else {
        out->values.push_back(value);
    }
    std::vector<BYTE> scratch(kLargestRecord, 0);
    if (std::string mistake = PutValues(InUnits(*out, true), &scratch); !mistake.empty())
        return "the value of " + status + ": " + mistake;
    return "";
}

bool InSet(const std::vector<BYTE>& set, long id) {
    return id >= 1 && size_t(id - 1) / 8 < set.size() && (set[size_t(id - 1) / 8] & (0x80 >> ((id - 1) % 8)));
}

void PutLe32(std::vector<BYTE>* record, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) (*record)[at + i] = BYTE(v >> (8 * i));
}

// Whether a field reads back as it was written: the same number or text, a pair in
// either order (a custom size's shorter side is its width), or a value of the same name
// (two resolution ids of one resolution).
bool ReadsBack(const Exports& api, DWORD h, long id, const RecordField& field, const std::vector<BYTE>& written,
               const std::vector<BYTE>& read) {
    const std::string was = FieldText(field, written), now = FieldText(field, read);
    if (now.empty() || was == now) return true;
    if (field.kind == RecordFieldKind::Pair) {
        const size_t x = was.find(" x ");
        return x != std::string::npos && now == was.substr(x + 3) + " x " + was.substr(0, x);
    }
    long long a = 0, b = 0;
    if (&field != &StatusLayout(id).fields.front() || !FieldNumber(field, written, &a) || !FieldNumber(field, read, &b))
        return false;
    const std::string name = ValueName(api, h, id, LONG(a));
    return !name.empty() && name == ValueName(api, h, id, LONG(b));
}

// The display unit of the handle's lengths, from the DEVMODE it hands out: tenths of a
// millimetre, or hundredths of an inch (the sizes of the paper-size records are in it).
bool MetricUnit(const std::vector<BYTE>& dm) {
    const VdlxDevmodeItem* unit = FindItem(kDisplayUnitItem);
    return !unit || unit->offset >= dm.size() || dm[unit->offset] == 0;
}

// A length given with "mm" or "in" in the display unit ("" when the text names no unit,
// or is no length): 100mm is 1000 tenths of a millimetre or 394 hundredths of an inch.
std::string InDisplayUnit(const std::string& text, bool metric) {
    const size_t n = text.size();
    if (n < 3) return "";
    const std::string unit = text.substr(n - 2), number = text.substr(0, n - 2);
    if (unit != "mm" && unit != "in") return "";
    char* end = nullptr;
    const double v = strtod(number.c_str(), &end);
    if (number.empty() || !end || *end || !(v >= 0) || v > 100000) return "";
    const double mm = unit == "mm" ? v : v * 25.4;
    return std::to_string(llround(metric ? mm * 10 : mm / 0.254));
}

// The values of an assignment with the lengths of its size fields in the display unit.
Assignment InUnits(Assignment a, bool metric) {
    size_t next = 0;
    for (const RecordField* field : SetFields(a.id)) {
        const size_t n = size_t(FieldValueCount(*field));
        for (size_t i = next; field->kind == RecordFieldKind::Pair && i < next + n && i < a.values.size(); ++i)
            if (std::string units = InDisplayUnit(a.values[i], metric); !units.empty()) a.values[i] = units;
        next += n;
    }
    return a;
}

uint32_t RecordSwitch(const std::vector<BYTE>& record) {
    return record.size() >= kSwitchOffset + 4 ? Le(record.data() + kSwitchOffset, 4) : 0;
}

// The record a set of an assignment hands over: the one a get of the layout the set
// writes fills (the newest the handle reads, unless the status's layout names an older
// one), the given fields changed (or, for NAME=off, the switch): the fields the set does
// not name, a switched status's switch among them, stay as they are. A size given without
// its orientation goes in the record before the one that carries it, so the orientation
// stays as the printer has it. The record is at least kLargestRecord bytes, since the
// driver API reads a record by its version, without a size. "" or the mistake.
std::string BuildRecord(const Exports& api, DWORD h, const Assignment& a, std::vector<BYTE>* out) {
    const StatusRecordLayout& layout = StatusLayout(a.id);
    std::vector<BYTE> record = ReadStatus(api, h, a.id, layout.setVersion);
    // A status the driver API cannot read starts from a record of zeros of its first version.
    if (record.empty()) {
        const LONG size = api.GetStatus(h, DWORD(a.id), nullptr, 1);
        record.assign(size >= 8 && size <= 4096 ? size_t(size) : 0, 0);
        if (!record.empty()) PutLe32(&record, 0, 1);
    }
    if (record.empty()) return "it has no record the driver API reads or takes";
    if (record.size() < kLargestRecord) record.resize(kLargestRecord, 0);
    if (a.off) {
        PutLe32(&record, kSwitchOffset, 0);
    } else {
        if (std::string mistake = PutValues(a, &record); !mistake.empty()) return mistake;
        size_t given = 0;
        for (const RecordField* field : SetFields(a.id)) {
            const bool named = given < a.values.size();
            given += size_t(FieldValueCount(*field));
            if (!named && std::string_view(field->label) == "orientation" && field->version > 1 &&
                Le(record.data(), 4) >= field->version)
                PutLe32(&record, 0, field->version - 1u);
        }
    }
    *out = std::move(record);
    return "";
}

// Whether the value a set was given reads back: "" or the record as a get reads it, with
// why it differs.
std::string ReadBackMismatch(const Exports& api, DWORD h, const Assignment& a, const std::vector<BYTE>& record) {
    const std::vector<BYTE> now = ReadStatus(api, h, a.id);
    if (now.empty()) return "";
    // A function switched off reads switched off.
    if (a.off)
        return RecordSwitch(now) ? "took off but reads " + RecordText(api, h, a.id, now) + ": the printer's rules keep "
                                   "the function on"
                                 : "";
    size_t given = 0;
    for (const RecordField* field : SetFields(a.id)) {
        if (given >= a.values.size()) break;
        given += size_t(FieldValueCount(*field));
        if ((field->use & kFieldShown) && !ReadsBack(api, h, a.id, *field, record, now)) {
            std::string asked;
            for (const std::string& v : a.values) asked += (asked.empty() ? "" : ",") + v;
            return "took " + asked + " but reads " + RecordText(api, h, a.id, now) +
                   (IsSwitched(a.id) && !RecordSwitch(record) ? ": a function switched off keeps its values"
                                                              : ": the driver did not keep it");
        }
    }
    return "";
}

// A set the handle took, to be made again on a handle of trials.
struct Applied {
    long id;
    std::vector<BYTE> record;
};

// The printer a command works on through the driver API: its module's exports, its name
// as the driver API takes it, and the sets taken so far.
struct Session {
    const Exports& api;
    std::string ansi;
    LONG level;
    std::vector<Applied> applied;
};

// A handle of its own with the sets taken so far, on which a set is tried without
// touching the command's handle; 0 when none opens.
class TrialHandle {
public:
    explicit TrialHandle(const Session& s) : api_(s.api) {
        h_ = api_.Enable(s.ansi.c_str());
        const DWORD info[2] = {0, DWORD(s.level)};
        if (h_ && !api_.Init(h_, info)) Close();
        for (const Applied& done : s.applied) {
            std::vector<BYTE> record = done.record;
            BYTE changed[64] = {};
            if (h_ && api_.SetStatus(h_, DWORD(done.id), record.data(), changed, 0) == -1) Close();
        }
    }
    ~TrialHandle() { Close(); }
    TrialHandle(const TrialHandle&) = delete;
    TrialHandle& operator=(const TrialHandle&) = delete;
    DWORD get() const { return h_; }

private:
    void Close() {
        if (h_) api_.Disable(h_);
        h_ = 0;
    }
    const Exports& api_;
    DWORD h_ = 0;
};

// Whether a set takes a value on a handle: the record with the value in its value field
// is taken and reads back (a refused set changes nothing, a taken one changes the handle).
bool Takes(const Exports& api, DWORD h, long id, const std::vector<BYTE>& asked, LONG value) {
    const RecordField& field = StatusLayout(id).fields.front();
    if (!h || field.kind == RecordFieldKind::Text) return false;
    Assignment a{id, {std::to_string(field.kind == RecordFieldKind::I16 ? LONG(int16_t(value)) : value)}, false};
    std::vector<BYTE> record = asked;
    if (!PutField(field, {a.values.front()}, &record).empty()) return false;
    BYTE changed[64] = {};
    if (api.SetStatus(h, DWORD(id), record.data(), changed, 0) == -1) return false;
    return ReadBackMismatch(api, h, a, record).empty();
}

// Another status changed one way, and how a listing names that change.
struct OtherChange {
    long id;
    std::vector<BYTE> record;
    std::string said;
};

// The changes of the other statuses that may lift a refusal: each value their
// capabilities list (but the one they hold) and the switch of a switched status turned.
std::vector<OtherChange> OtherChanges(const Exports& api, DWORD h, long id) {
    std::vector<OtherChange> changes;
    for (const VdlxStatus& other : kVdlxStatuses) {
        if (other.id == id) continue;
        const std::vector<BYTE> now = ReadStatus(api, h, other.id);
        if (now.empty()) continue;
        const RecordField& field = StatusLayout(other.id).fields.front();
        long long held = 0;
        const bool number = field.kind != RecordFieldKind::Text && FieldNumber(field, now, &held);
        for (const ListedValue& v : number ? ListedValues(api, h, other.id) : std::vector<ListedValue>{}) {
            std::vector<BYTE> record = now;
            if (v.value == LONG(held) || !PutField(field, {std::to_string(v.value)}, &record).empty()) continue;
            changes.push_back({other.id, record, std::to_string(v.value) + (v.name.empty() ? "" : " " + v.name)});
        }
        if (other.switched && now.size() >= kSwitchOffset + 4) {
            std::vector<BYTE> record = now;
            record.resize(std::max(record.size(), kLargestRecord), 0);
            const bool on = RecordSwitch(now) != 0;
            PutLe32(&record, kSwitchOffset, on ? 0 : 1);
            changes.push_back({other.id, record, on ? "switched off" : "switched on"});
        }
    }
    return changes;
}

// The values a status's capabilities list, as a set refused on the handle can take them:
// those the set takes in the printer's present state, then those it refuses, each with
// the change of another status that lets it be taken where one does ("" when the
// capabilities list none). Every trial runs on a handle of its own.
std::string TakenValues(const Session& s, DWORD h, const Assignment& a, const std::vector<BYTE>& asked) {
    const Exports& api = s.api;
    const std::vector<ListedValue> listed = ListedValues(api, h, a.id);
    if (listed.empty()) return AllowedValues(api, h, a.id);
    std::string taken;
    std::vector<const ListedValue*> refused;
    {
        auto trial = std::make_unique<TrialHandle>(s);
        for (const ListedValue& v : listed) {
            const std::string text = std::to_string(v.value) + (v.name.empty() ? "" : " " + v.name);
            if (Takes(api, trial->get(), a.id, asked, v.value)) {
                taken += (taken.empty() ? "" : ", ") + text;
                trial = std::make_unique<TrialHandle>(s);
            } else {
                refused.push_back(&v);
            }
        }
    }
    // What lifts each refusal: the first change of another status after which it is taken.
    std::vector<std::string> lifted(refused.size());
    size_t open = refused.size();
    for (const OtherChange& change : open ? OtherChanges(api, h, a.id) : std::vector<OtherChange>{}) {
        // The change made on a handle of its own; a value refused after it leaves the handle
        // as it was, one taken needs the change made afresh.
        std::unique_ptr<TrialHandle> trial;
        const auto changed = [&] {
            trial = std::make_unique<TrialHandle>(s);
            std::vector<BYTE> record = change.record;
            BYTE bits[64] = {};
            return trial->get() && api.SetStatus(trial->get(), DWORD(change.id), record.data(), bits, 0) != -1;
        };
        for (size_t i = 0, made = changed(); made && i < refused.size() && open; ++i) {
            if (!lifted[i].empty() || !Takes(api, trial->get(), a.id, asked, refused[i]->value)) continue;
            const std::vector<BYTE> held = ReadStatus(api, h, change.id);
            const std::string now = held.empty() ? "" : RecordText(api, h, change.id, held);
            lifted[i] = "refused while status " + Named(change.id) + " is " + now + "; taken once it is " + change.said;
            --open;
            made = changed();
        }
        if (!open) break;
    }
    std::string text = taken.empty() ? "none of the values its capabilities list now" : taken;
    for (size_t i = 0; i < refused.size(); ++i) {
        const ListedValue& v = *refused[i];
        text += std::string(i ? ", " : "; it refuses ") + std::to_string(v.value) + (v.name.empty() ? "" : " " + v.name) +
                (lifted[i].empty() ? "" : " (" + lifted[i] + ")");
    }
    return text;
}

// Sets one status on the session's handle; "" or the reason: a refusal in the driver
// API's words, with the values the status takes now and those it refuses, or a value that
// does not read back as it was given. The line printed shows the status as a get then
// reads it and names the other statuses that changed with it.
std::string SetStatus(Session* s, DWORD h, const Assignment& a) {
    const Exports& api = s->api;
    std::string asked = "off";
    if (!a.off) {
        asked.clear();
        for (const std::string& v : a.values) asked += (asked.empty() ? "" : ",") + v;
    }
    std::vector<BYTE> record;
    if (std::string mistake = BuildRecord(api, h, a, &record); !mistake.empty())
        return "status " + Named(a.id) + " cannot take " + asked + ": " + mistake;
    const std::vector<BYTE> sent = record;
    BYTE changed[64] = {};
    SetLastError(ERROR_SUCCESS);
    if (api.SetStatus(h, DWORD(a.id), record.data(), changed, 0) == -1) {
        // A set that met a link at the printer's settings file says so as the system's
        // last error: its own codes have no word for it.
        const DWORD file = GetLastError();
        const bool link = file == ERROR_STOPPED_ON_SYMLINK || file == ERROR_CANT_RESOLVE_FILENAME;
        const LONG code = api.GetLastError(h);
        const std::string why = DriverApiErrorText(code), allowed = a.off ? "" : TakenValues(*s, h, a, sent);
        return "status " + Named(a.id) + " refuses " + asked + " (driver-API error " + std::to_string(code) +
               (why.empty() ? "" : ": " + why) + ")" + (link ? "; " + host::ErrorText(file) : "") +
               (allowed.empty() ? "" : "; it takes " + allowed);
    }
    if (std::string mismatch = ReadBackMismatch(api, h, a, record); !mismatch.empty())
        return "status " + Named(a.id) + " " + mismatch;
    s->applied.push_back({a.id, sent});
    std::string also;
    for (long other = 1; other <= 512; ++other) {
        if (other != a.id && (changed[(other - 1) / 8] & (0x80 >> ((other - 1) % 8)))) also += " " + Named(other);
    }
    const std::vector<BYTE> now = ReadStatus(api, h, a.id);
    const std::string shown = now.empty() ? asked : RecordText(api, h, a.id, now);
    printf("status %s set to %s%s\n", Named(a.id).c_str(), shown.c_str(),
           also.empty() ? "" : ("; also changed:" + also).c_str());
    return "";
}

// ---- --caps ----

// The capability block of a handle, freed with the driver API when it goes.
class CapsBlock {
public:
    CapsBlock(const Exports& api, DWORD h) : api_(api), h_(h) {
        // The 32-bit answer is the block's whole address.
        block_ = reinterpret_cast<const BYTE*>(uintptr_t(DWORD(api.GetCaps(h, kVdlxCapsBuildBlock, nullptr))));
    }
    ~CapsBlock() {
        if (block_) api_.GetCaps(h_, kVdlxCapsFreeBlock, const_cast<BYTE*>(block_));
    }
    CapsBlock(const CapsBlock&) = delete;
    CapsBlock& operator=(const CapsBlock&) = delete;
    const BYTE* get() const { return block_; }

private:
    const Exports& api_;
    DWORD h_;
    const BYTE* block_ = nullptr;
};

const BYTE* PointerAt(const BYTE* at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(at[i]) << (8 * i);
    return reinterpret_cast<const BYTE*>(uintptr_t(v));
}

const char* CapsName(uint32_t id) {
    for (const VdlxCapability& c : kVdlxCapabilities)
        if (c.id == id) return c.name;
    return nullptr;
}

// One field of the block as text: a number, a pair, or a list with its count.
std::string CapsFieldText(const BYTE* block, const VdlxCapsField& f) {
    const BYTE* at = block + f.offset;
    switch (f.kind) {
        case kVdlxCapsFieldI32: return std::to_string(int32_t(Le(at, 4)));
        case kVdlxCapsFieldPair16:
            return std::to_string(int16_t(Le(at, 2))) + " x " + std::to_string(int16_t(Le(at + 2, 2)));
        case kVdlxCapsFieldPair32:
            return std::to_string(int32_t(Le(at, 4))) + " x " + std::to_string(int32_t(Le(at + 4, 4)));
        case kVdlxCapsFieldArray: break;
        default: return "";
    }
    const int32_t n = int32_t(Le(at, 4));
    const BYTE* array = PointerAt(block + f.pointer);
    if (n < 0) return std::to_string(n);
    if (n == 0 || !array) return "(none)";
    std::string text = std::to_string(n) + ":";
    for (int32_t i = 0; i < n; ++i) {
        const BYTE* e = array + size_t(i) * f.element;
        text += i ? ", " : " ";
        if (f.element == 4) text += std::to_string(int32_t(Le(e, 4)));
        else if (f.element == 8) text += std::to_string(int32_t(Le(e, 4))) + " x " + std::to_string(int32_t(Le(e + 4, 4)));
        else text += "\"" + SlotText(reinterpret_cast<const char*>(e), f.element) + "\"";
    }
    return text;
}

// Every capability of the handle as the bulk block holds them, by id.
int ShowCaps(const Exports& api, DWORD h, const std::string& printer, LONG level) {
    CapsBlock block(api, h);
    if (!block.get())
        return host::Fail("the driver API builds no capability block for \"" + printer + "\" (driver-API error " +
                          std::to_string(api.GetLastError(h)) + ")");
    std::vector<const VdlxCapsField*> order;
    for (const VdlxCapsField& f : kVdlxCapsBlock)
        if (f.kind != kVdlxCapsFieldSet) order.push_back(&f);
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->cap < b->cap; });
    printf("printer %s, driver-API level %ld, capability block of %u bytes\n", printer.c_str(), long(level),
           unsigned(kVdlxCapsBlockSize));
    // Offset 0 points at the supported status set, of 32 bytes below level 6 and 64 from it.
    const BYTE* set = PointerAt(block.get());
    int statuses = 0;
    for (int i = 0; set && i < (level < 6 ? 32 : 64) * 8; ++i) statuses += (set[i / 8] >> (7 - i % 8)) & 1;
    printf("  %-6s %-34s %s\n", "cap", "name", "answer");
    printf("  %-6d %-34s %d supported statuses\n", 0, "-", statuses);
    for (const VdlxCapsField* f : order) {
        const char* name = CapsName(f->cap);
        printf("  %-6u %-34s %s\n", unsigned(f->cap), name ? name : "-", CapsFieldText(block.get(), *f).c_str());
    }
    printf("%d capabilities\n", int(order.size()));
    return 0;
}

int Run(const host::Args& args) {
    std::string printer;
    std::vector<Assignment> sets;
    bool caps = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--caps") {
            caps = true;
            continue;
        }
        if (a == "--set") {
            Assignment assignment{};
            const std::string mistake = i + 1 < args.size() ? ParseAssignment(args[i + 1], &assignment) : kSetUsage;
            if (!mistake.empty()) return host::UsageError(mistake);
            sets.push_back(assignment);
            ++i;
            continue;
        }
        if (!a.empty() && a[0] == '-') return host::RefuseArgument("settings", a);
        if (!printer.empty()) return host::UsageError("settings takes one printer name");
        printer = a;
    }
    if (printer.empty()) return host::UsageError("settings needs a printer name (see vdlx settings --help)");
    // An outside program's view changes nothing of the machine: a missing root is
    // reported, not made.
    std::string failure;
    if (host::ExistingRoot(&failure).empty()) return host::Fail(failure);

    host::DriverApi session;
    if (std::string failure = session.Load(printer); !failure.empty()) return host::Fail(failure);
    LONG level = 0;
    if (std::string failure = session.Open(printer, &level); !failure.empty()) return host::Fail(failure);
    const Exports& api = session.api();
    const DWORD h = session.handle();

    const LONG setSize = api.GetCaps(h, 0, nullptr);
    if (setSize <= 0 || setSize > 64) return host::Fail("the driver API gives no status set");
    std::vector<BYTE> set(size_t(setSize), 0);
    if (api.GetCaps(h, 0, set.data()) != setSize) return host::Fail("the driver API gives no status set");
    for (const Assignment& a : sets) {
        if (!InSet(set, a.id))
            return host::Fail("status " + Named(a.id) + " is not supported by \"" + printer +
                              "\" at driver-API level " + std::to_string(level));
    }
    const LONG dmSize = api.GetDevmode(h, kVdlxDevmodeCurrent, nullptr);
    std::vector<BYTE> dm(dmSize > 0 ? size_t(dmSize) : 0);
    if (dmSize <= 0 || api.GetDevmode(h, kVdlxDevmodeCurrent, dm.data()) != dmSize)
        return host::Fail("the current DEVMODE cannot be had (driver-API error " +
                          std::to_string(api.GetLastError(h)) + ")");
    // The current DEVMODE is built afresh from the printer's settings, so the sets come
    // after it: they live on the handle.
    std::string ansi;
    if (std::string failure = host::AnsiPrinterName(printer, &ansi); !failure.empty()) return host::Fail(failure);
    Session applied{api, ansi, level, {}};
    for (const Assignment& a : sets) {
        if (std::string failure = SetStatus(&applied, h, InUnits(a, MetricUnit(dm))); !failure.empty())
            return host::Fail(failure);
    }
    if (caps) return ShowCaps(api, h, printer, level);

    printf("printer %s, driver-API level %ld, DEVMODE %ld bytes\n", printer.c_str(), long(level), long(dmSize));
    printf("  %-6s %-30s %-38s %s\n", "status", "name", "item", "value");
    int shown = 0;
    for (const VdlxStatus& status : kVdlxStatuses) {
        const long id = status.id;
        if (!InSet(set, id)) continue;
        ++shown;
        std::string name = "-", value;
        if (status.item)
            name = (status.itemKey ? std::string(status.itemKey) : std::string("item")) + " (" +
                   std::to_string(status.item) + ")";
        value = StatusValue(api, h, id);
        if (value.empty() && status.item) {
            value = DevmodeValue(FindItem(status.item), dm);
            value = value.empty() ? "(kept outside the DEVMODE)" : value + " (DEVMODE)";
        } else if (value.empty()) {
            value = "(no value to read)";
        }
        printf("  %-6ld %-30s %-38s %s\n", id, status.name, name.c_str(), value.c_str());
        if (std::string allowed = AllowedValues(api, h, id); !allowed.empty())
            printf("  %-6s %-30s allowed: %s\n", "", "", allowed.c_str());
    }
    printf("%d supported statuses\n", shown);
    return 0;
}

}  // namespace

HOST_VERB(settings, "settings", "show and change a printer's statuses through the driver API",
          "usage: vdlx settings PRINTER [--set ID=VALUE | --set NAME=VALUE]... [--caps]\n"
          "\n"
          "Loads the settings module (vdlxexc.dll) from the printer's driver folder, as an\n"
          "outside program does, opens a driver-API handle at the level the driver offers\n"
          "(the \"VDLXAPI\" section of the model INI), and lists the statuses the handle\n"
          "supports: each by its id and name, with its item and its value as VDLXDrvGetStatus\n"
          "reads it in the newest record the handle reads, through the layout of that\n"
          "status's record (a paper size with its width and length, a colour setting with\n"
          "the values of its text, line and image variants, a preset by its number and\n"
          "name), and the values it takes where the driver's capabilities list them. A\n"
          "value the driver's capabilities name shows its name beside its number. A status\n"
          "the driver API cannot read shows its item's value in the printer's current\n"
          "DEVMODE, marked so.\n"
          "\n"
          "--set ID=VALUE or --set NAME=VALUE (a status id of 1 to 512 or a status name such\n"
          "as StatusCopies) sets a status on the handle first: VDLXDrvSetStatus with the\n"
          "record VDLXDrvGetStatus reads, the value changed where the status's record keeps\n"
          "it. VALUE is a number, or a text for a status whose value is one (StatusUserId);\n"
          "a status whose set takes more than one field takes them separated by commas, in\n"
          "the order of its record; the fields not given stay as they are. A size's width\n"
          "and length are in the printer's display unit (tenths of a millimetre or\n"
          "hundredths of an inch, as the listing shows sizes), or in mm or in when given so.\n"
          "Examples:\n"
          "  --set StatusCopies=3                   three copies\n"
          "  --set StatusPaperSize=11               paper A5\n"
          "  --set StatusPaperSize=256,100mm,150mm  a custom size of 100 x 150 mm\n"
          "  --set StatusColorBalance=5,-5,10       red 5, green -5, blue 10\n"
          "  --set StatusStaple=off                 stapling switched off\n"
          "The line printed shows the status as a get then reads it and names the other\n"
          "statuses that changed with it. The command fails, with the reason, unless the\n"
          "status reads back as asked: a set the driver refuses ends it with the driver\n"
          "API's error, the values the status takes in the printer's present state, and\n"
          "those it refuses, each with the change of another status that lets it be taken\n"
          "where one does. A status that switches a function (shown \"switched on\" or\n"
          "\"switched off\") keeps its switch as it was; --set NAME=off switches the\n"
          "function off. A handle's changes last as long as the handle, as those of any\n"
          "outside program do: the printer's stored settings stay as they are, and the next\n"
          "run starts from them again.\n"
          "\n"
          "--caps lists the capabilities of the handle instead of its statuses, as an outside\n"
          "program reads them from the capability block that VDLXDrvGetCaps builds for the id\n"
          "0x80000001 (and frees for 0x80000002): each capability by its id and name with its\n"
          "answer, a list with its count and its values, names or sizes in tenths of a\n"
          "millimetre. A capability the handle does not ask shows 0 or (none), one that\n"
          "fails -1.\n",
          Run);
