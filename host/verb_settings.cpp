// vdlx settings: a printer's settings as an outside program sees them through the
// settings module's driver API: the module is loaded from the printer's driver
// folder, a handle is opened at the level the driver offers, and the supported
// statuses are listed by id and name with their values and the values they take.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/driver_api.h"
#include "host/host.h"
#include "settingsapi/vdlxexc_api.h"

namespace {

using Exports = host::DriverApiExports;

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

// The record of a status as the driver API reads it: the newest layout the handle's
// level offers (a request for the current version fails below the level of that
// version), else empty.
std::vector<BYTE> ReadStatus(const Exports& api, DWORD h, long id) {
    for (DWORD version : {0u, 1u}) {
        const LONG size = api.GetStatus(h, DWORD(id), nullptr, version);
        if (size < 8 || size > 4096) continue;
        std::vector<BYTE> record(size_t(size), 0);
        if (api.GetStatus(h, DWORD(id), record.data(), version) == size) return record;
    }
    return {};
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

// Where a switched status's record keeps the function's switch.
constexpr size_t kSwitchOffset = 28;

// ---- Status values and the values they take ----

// The capabilities that list the values a status takes: the value list and, where
// there is one, the name list of the same values with its slot width.
struct ValueSource {
    long status;
    DWORD values;
    DWORD names;
    int width;
};
constexpr ValueSource kValueSources[] = {
    {2, 2, 3, 24},      {3, 4, 5, 64},      {4, 6, 7, 64},      {7, 10, 11, 64},    {8, 15, 16, 64},
    {10, 18, 0, 0},     {19, 39, 0, 0},     {20, 40, 0, 0},     {21, 41, 0, 0},     {25, 45, 0, 0},
    {27, 47, 0, 0},     {34, 54, 0, 0},     {56, 85, 86, 64},   {61, 93, 0, 0},     {259, 266, 267, 64},
    {260, 268, 269, 64}, {264, 275, 0, 0},  {266, 277, 0, 0},   {267, 278, 279, 64}, {269, 281, 282, 64},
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
            const char* slot = names.empty() ? nullptr : names.data() + size_t(i) * size_t(source.width);
            listed.push_back({values[size_t(i)], slot ? SlotText(slot, source.width) : std::string()});
        }
        return listed;
    }
    return {};
}

// The name the driver gives a value of a status; "" when it names none.
std::string ValueName(const Exports& api, DWORD h, long id, LONG value) {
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
    std::string text;
    for (const ListedValue& v : ListedValues(api, h, id)) {
        if (!text.empty()) text += ", ";
        text += std::to_string(v.value) + (v.name.empty() ? std::string() : " " + v.name);
    }
    return text;
}

// A status as the driver API reads it: the value at offset 4 with its name where the
// driver names it, the width and length of a paper size and the switch of a switched
// status; "" when the status cannot be read.
std::string StatusValue(const Exports& api, DWORD h, long id) {
    const std::vector<BYTE> record = ReadStatus(api, h, id);
    if (record.empty()) return "";
    const int32_t value = int32_t(Le(record.data() + 4, 4));
    std::string text = std::to_string(value);
    if (const std::string name = ValueName(api, h, id, LONG(value)); !name.empty()) text += " " + name;
    if (IsSwitched(id) && record.size() >= kSwitchOffset + 4)
        text += Le(record.data() + kSwitchOffset, 4) ? " (switched on)" : " (switched off)";
    // The paper size carries its size in every layout, the output paper from version 2.
    const bool sized = id == 7 || (id == 8 && Le(record.data(), 4) >= 2);
    if (sized && record.size() >= 16)
        text += " (" + std::to_string(int32_t(Le(record.data() + 8, 4))) + " x " +
                std::to_string(int32_t(Le(record.data() + 12, 4))) + ")";
    return text;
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
    long long value;
    bool off;  // NAME=off: the function of a switched status is switched off
};

const char kSetUsage[] = "--set takes ID=VALUE, NAME=VALUE or NAME=off (see vdlx settings --help)";

// A whole decimal number within [low, high]; false for anything else.
bool ParseNumber(const std::string& text, long long low, long long high, long long* out) {
    if (text.empty() || text.size() > 12) return false;
    size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (at == text.size()) return false;
    for (size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    const long long v = std::stoll(text);
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

// "ID=VALUE" or "NAME=VALUE" into an assignment; "" or the mistake.
std::string ParseAssignment(const std::string& text, Assignment* out) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return kSetUsage;
    const std::string status = text.substr(0, eq), value = text.substr(eq + 1);
    long long id = 0;
    if (status.find_first_not_of("0123456789") == std::string::npos) {
        if (!ParseNumber(status, 1, 512, &id)) return "status ids are 1 to 512, not " + status;
        if (!StatusName(long(id))) return "status " + status + " does not exist";
    } else {
        id = StatusByName(status);
        if (!id) return "no status is named " + status + " (vdlx settings PRINTER lists them)";
    }
    out->off = value == "off";
    if (out->off && !IsSwitched(long(id))) return "status " + status + " has no switch to set off";
    if (!out->off && !ParseNumber(value, INT32_MIN, UINT32_MAX, &out->value))
        return "the value of " + status + " is not a 32-bit number: " + value;
    out->id = long(id);
    return "";
}

bool InSet(const std::vector<BYTE>& set, long id) {
    return id >= 1 && size_t(id - 1) / 8 < set.size() && (set[size_t(id - 1) / 8] & (0x80 >> ((id - 1) % 8)));
}

// The largest record of a first version: a status whose read is refused takes this.
constexpr size_t kLargestFirstRecord = 1024;

void PutLe32(std::vector<BYTE>* record, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) (*record)[at + i] = BYTE(v >> (8 * i));
}

// Sets one status with a record of its first version, as large as that version's
// record is (the driver API reads a record by its version, without a size); "" or
// the reason. The record is the one a get of that version fills, with only the value
// at offset 4 changed (or, for NAME=off, the switch): the fields the set does not
// name, a switched status's switch among them, stay as they are.
std::string SetStatus(const Exports& api, DWORD h, const Assignment& a) {
    const LONG size = api.GetStatus(h, DWORD(a.id), nullptr, 1);
    const bool sized = size >= 8 && size <= 4096;
    std::vector<BYTE> record(sized && size_t(size) > kLargestFirstRecord ? size_t(size) : kLargestFirstRecord, 0);
    // A status the driver API cannot read starts from a record of zeros.
    if (!sized || api.GetStatus(h, DWORD(a.id), record.data(), 1) != size) std::fill(record.begin(), record.end(), 0);
    PutLe32(&record, 0, 1);
    if (a.off)
        PutLe32(&record, kSwitchOffset, 0);
    else
        PutLe32(&record, 4, uint32_t(uint64_t(a.value)));
    const std::string asked = a.off ? std::string("off") : std::to_string(a.value);
    BYTE changed[64] = {};
    if (api.SetStatus(h, DWORD(a.id), record.data(), changed, 0) == -1)
        return "status " + Named(a.id) + " refuses " + asked + " (driver-API error " +
               std::to_string(api.GetLastError(h)) + ")";
    std::string also;
    for (long other = 1; other <= 512; ++other) {
        if (other != a.id && (changed[(other - 1) / 8] & (0x80 >> ((other - 1) % 8)))) also += " " + Named(other);
    }
    const std::string now = StatusValue(api, h, a.id);
    printf("status %s set to %s%s\n", Named(a.id).c_str(), now.empty() ? asked.c_str() : now.c_str(),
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
    for (const Assignment& a : sets) {
        if (std::string failure = SetStatus(api, h, a); !failure.empty()) return host::Fail(failure);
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
          "reads it (a paper size with its width and length), and the values it takes where\n"
          "the driver's capabilities list them. A value the driver's capabilities name shows\n"
          "its name beside its number. A status the driver API cannot read shows\n"
          "its item's value in the printer's current DEVMODE, marked so.\n"
          "\n"
          "--set ID=VALUE or --set NAME=VALUE (a status id of 1 to 512 or a status name such\n"
          "as StatusCopies, and a 32-bit number) sets a status on the handle first\n"
          "(VDLXDrvSetStatus with the record of the first version as VDLXDrvGetStatus reads\n"
          "it, the value at offset 4 changed), prints the status as a get then reads it and\n"
          "names the other statuses that changed with it. A status that switches a function\n"
          "(shown \"switched on\" or \"switched off\") keeps its switch as it was;\n"
          "--set NAME=off switches the function off.\n"
          "A handle's changes last as long as the handle, as those of any outside program\n"
          "do: the printer's stored settings stay as they are, and the next run starts\n"
          "from them again.\n"
          "\n"
          "--caps lists the capabilities of the handle instead of its statuses, as an outside\n"
          "program reads them from the capability block that VDLXDrvGetCaps builds for the id\n"
          "0x80000001 (and frees for 0x80000002): each capability by its id and name with its\n"
          "answer, a list with its count and its values, names or sizes in tenths of a\n"
          "millimetre. A capability the handle does not ask shows 0 or (none), one that\n"
          "fails -1.\n",
          Run);
