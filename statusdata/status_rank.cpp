// Status merge, normalisation and ranking: the general record and the record of
// one function become one working record, its raw engine statuses become
// normalised entries, and the function's priority table keeps the most urgent.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "statusdata/nol_internal.h"

namespace nol {

namespace {

// Kinds of the status-tree children that point at the records.
constexpr DWORD kGeneralKind = 2;

// Gives the kind of child packet that carries a function's record. The device has no case here
// because MergeStatusTree picks its packet by the root's data length before this is called.
DWORD FunctionKind(DWORD function) {
    switch (function) {
        case NOL_FUNC_PRINTER: return 1;
        case NOL_FUNC_SCANNER: return 3;
        case NOL_FUNC_FAX: return 5;
        case NOL_FUNC_COPIER: return 4;
        default: return 0;
    }
}

// The packet's data is a pointer to a record, not the record itself: only the bytes of one pointer
// are read. The record is borrowed, and a missing packet or a failed read gives null.
PrnInfoEx* RecordOf(InfoPacket* packet) {
    PrnInfoEx* record = nullptr;
    if (!packet || !ReadData(packet, &record, sizeof record)) return nullptr;
    return record;
}

// The version is a lower bound, so a record with a higher one is accepted too.
bool UsableRecord(const PrnInfoEx* record) { return record && record->version >= NOL_PRNINFOEX_VERSION; }

// ---- Patterns of raw codes. ----
constexpr char kPaperPattern[] = "13x00,12x01,3072x,3099x,46xyy,47xyy,48xyy,41xyy,450yy,4072x,4099x";
// A matched code comes back with its letters zeroed and its x digits apart: 30352 gives 30350 and
// x = 2.
constexpr char kOutputFullPattern[] = "3035x,4035x";
constexpr char kOutputNearFullPattern[] = "3034x";
// Elements are tried from left to right and the first match ends the search. 10074 gives 10070
// with x = 4.
constexpr char kSupplyPattern[] = "3013x,4001x,4013x,1007x,3001x,4001x,4013x";

// Lower-case letters are the placeholders of an element. Only x has its digits collected; another
// letter, such as y, just hides the character beneath it.
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// Matches one element (of `length` characters) against the code's text.
bool MatchElement(const char* text, const char* element, size_t length, DWORD* normalised, DWORD* x) {
    const size_t textLength = std::strlen(text);
    // The zero fill supplies the terminator for strtoll, so the text must be shorter than 16
    // characters, which the caller's buffer of the same size ensures.
    char shaped[16] = {};
    std::memcpy(shaped, text, textLength);
    unsigned long long xValue = 0;
    for (size_t i = 0; i < length && i < textLength; ++i) {
        const char want = element[i];
        if (IsLetter(want)) {
            // Digits under several x would join into one decimal number; in the patterns here
            // there is one x to an element.
            if (want == 'x' && text[i] >= '0' && text[i] <= '9') xValue = xValue * 10 + unsigned(text[i] - '0');
            // Hidden positions become 0 in the normalised code: 46215 against 46xyy gives 46000
            // with x = 2.
            shaped[i] = '0';
        } else if (want != text[i]) {
            return false;
        }
        // The results are written only here, when the code's last character has been accepted, so
        // a failed element leaves them alone.
        if (i + 1 == textLength) {
            *normalised = DWORD(std::strtoll(shaped, nullptr, 10));
            *x = DWORD(xValue);
            return true;
        }
    }
    // For example, 130001 agrees with all of 13x00 but has a sixth digit left over.
    return false;  // the element ended before the code's text
}

// ---- Priority tables. ----
struct PriorityRow {
    // The code after NormaliseStatuses, not the raw engine code: variants are listed with 1000000
    // added.
    DWORD code;
    // Lower is more urgent. 255 must stay free, because StatusPriority uses it for a code without
    // a row.
    BYTE priority;
};
// Closes every table. StatusPriority stops at this code and has no other bound, so a table without
// it would be read past its end.
constexpr DWORD kEnd = 0xFFFFFFFFu;
constexpr DWORD kNoResponse = DWORD(-254);

// Equal priorities make statuses appear together: 40340 and 40341 both have 86, so neither
// displaces the other in RankStatuses.
const PriorityRow kPrinterPriorities[] = {
    {10001, 184}, {10034, 183}, {10033, 182}, {10003, 177}, {10007, 178}, {10035, 176}, {50101, 172},
    {50102, 170}, {50103, 168}, {50104, 166}, {50108, 165}, {50110, 164}, {50111, 163}, {50112, 162},
    {50113, 161}, {50109, 160}, {50105, 159}, {30330, 158}, {30350, 156}, {30340, 154}, {13000, 152},
    {12001, 151}, {30600, 150}, {30406, 149}, {30409, 148}, {30408, 147}, {30407, 146}, {30412, 144},
    {30404, 140}, {30403, 139}, {30418, 137}, {30405, 138}, {40440, 136}, {40342, 134}, {30540, 132},
    {30130, 130}, {10070, 128}, {30010, 126}, {1030130, 124}, {30990, 122}, {10032, 120}, {30740, 118},
    {30720, 116}, {30744, 112}, {10023, 181}, {10002, 108}, {40130, 107}, {40023, 106}, {1040023, 106},
    {40025, 105}, {1040025, 105}, {40540, 104}, {40990, 102}, {46000, 100}, {47000, 98}, {48000, 96},
    {45000, 94}, {1041000, 92}, {41000, 90}, {40350, 88}, {40340, 86}, {40341, 86}, {40300, 84},
    {40370, 82}, {40720, 80}, {1040010, 78}, {1040130, 76}, {40029, 75}, {40011, 74}, {40139, 73},
    {40159, 72}, {40156, 70}, {40210, 68}, {40250, 66}, {40261, 64}, {40244, 62}, {40243, 60},
    {40242, 58}, {40205, 56}, {40201, 54}, {40204, 52}, {1040204, 50}, {40200, 48}, {40145, 46},
    {40144, 44}, {40143, 42}, {40142, 40}, {40155, 38}, {40154, 36}, {40153, 34}, {40152, 32},
    {40157, 30}, {1040157, 30}, {40100, 26}, {1040100, 26}, {42007, 24}, {42019, 22}, {42009, 20},
    {42005, 18}, {42008, 16}, {42000, 14}, {42001, 12}, {1042001, 12}, {40800, 8}, {40801, 6},
    {40802, 4}, {50199, 4}, {30763, 119}, {40763, 3}, {kNoResponse, 2}, {kEnd, 0},
};

// Codes left out here, such as 46000, rank at 255 for the scanner and are kept only when no listed
// status is present.
const PriorityRow kScannerPriorities[] = {
    {10001, 80}, {10034, 77}, {230001, 75}, {230002, 73}, {10033, 72}, {50108, 71}, {50110, 70},
    {50111, 69}, {50112, 68}, {50113, 67}, {50109, 66}, {340101, 50}, {440101, 45}, {340010, 40},
    {340011, 35}, {340012, 30}, {340013, 25}, {240101, 20}, {242001, 15}, {50105, 55}, {40800, 10},
    {kNoResponse, 0}, {kEnd, 0},
};

// The order of rows has no effect on urgency, since lookup is by code; only the number counts.
const PriorityRow kFaxPriorities[] = {
    {10001, 172}, {10034, 170}, {10033, 168}, {10003, 166}, {610023, 97}, {50105, 148}, {30330, 146},
    {30340, 142}, {30341, 142}, {40300, 141}, {40340, 141}, {40341, 141}, {13000, 140}, {13200, 140},
    {13300, 140}, {13400, 140}, {13500, 140}, {12001, 139}, {30600, 138}, {30406, 137}, {30409, 136},
    {30408, 135}, {30407, 134}, {30412, 133}, {30405, 132}, {10070, 131}, {40023, 130}, {1040023, 130},
    {40025, 129}, {1040025, 129}, {10032, 128}, {30418, 129}, {40029, 130}, {1040010, 14}, {1040130, 84},
    {40139, 82}, {40142, 80}, {40143, 81}, {40144, 82}, {40145, 83}, {40152, 76}, {40153, 77},
    {40154, 78}, {40155, 79}, {40159, 70}, {40157, 30}, {1040157, 30}, {40100, 26}, {1040100, 26},
    {30720, 111}, {30744, 107}, {40011, 71}, {40130, 103}, {40156, 68}, {40210, 66}, {40261, 62},
    {40244, 60}, {40243, 58}, {40242, 56}, {40205, 54}, {40201, 52}, {40204, 50}, {1040204, 50},
    {40200, 48}, {42019, 22}, {42009, 20}, {42005, 18}, {42008, 17}, {42000, 16}, {42001, 15},
    {1042001, 15}, {340101, 10}, {640101, 9}, {240101, 8}, {242001, 7}, {640200, 6}, {640201, 5},
    {610002, 3}, {40800, 1}, {30763, 105}, {40763, 2}, {kNoResponse, 0}, {kEnd, 0},
};

// The same code can weigh differently by function: 40801 has 117 here but 6 for the printer, so a
// change in one table does not carry over to the others.
const PriorityRow kCopierPriorities[] = {
    {10001, 172}, {10034, 170}, {10033, 168}, {10003, 118}, {510023, 119}, {50101, 173}, {50102, 174},
    {50103, 175}, {50105, 179}, {50104, 176}, {50108, 177}, {50109, 178}, {30330, 146}, {30340, 142},
    {30341, 142}, {13000, 140}, {12001, 139}, {30600, 138}, {550001, 137}, {30406, 136}, {30409, 135},
    {30408, 134}, {30407, 132}, {30412, 130}, {30405, 129}, {30404, 128}, {30403, 127}, {30418, 126},
    {30540, 125}, {10070, 124}, {30015, 123}, {30014, 123}, {30013, 123}, {30010, 123}, {40440, 121},
    {40342, 120}, {10032, 116}, {30740, 115}, {30744, 107}, {30720, 111}, {30130, 114}, {1030130, 122},
    {45000, 92}, {1041000, 90}, {340101, 89}, {540101, 88}, {40300, 84}, {40340, 84}, {40341, 84},
    {1040010, 76}, {1040130, 74}, {40029, 73}, {40023, 72}, {1040023, 72}, {40139, 71}, {40025, 72},
    {1040025, 72}, {140440, 86}, {40011, 71}, {40159, 70}, {40156, 100}, {40210, 66}, {40200, 48},
    {40205, 54}, {40201, 52}, {40204, 50}, {1040204, 50}, {40242, 56}, {40243, 58}, {40244, 60},
    {40261, 62}, {240101, 67}, {40145, 46}, {40144, 44}, {40143, 42}, {40142, 40}, {40152, 32},
    {40153, 34}, {40154, 36}, {40155, 38}, {40157, 30}, {1040157, 30}, {40100, 26}, {1040100, 26},
    {42000, 14}, {42008, 16}, {42001, 12}, {1042001, 12}, {42005, 18}, {42019, 22}, {42009, 20},
    {242001, 47}, {40800, 8}, {40801, 117}, {30763, 104}, {40763, 10}, {kNoResponse, 0}, {kEnd, 0},
};

// The detail flag is removed first, so a request with details ranks exactly like one without.
// Null, for a function with no table, becomes NOL_ERROR_NOT_FOUND in RankStatuses.
const PriorityRow* PriorityTable(DWORD functionType) {
    switch (functionType & ~NOL_FUNC_DETAIL) {
        case NOL_FUNC_PRINTER: return kPrinterPriorities;
        case NOL_FUNC_SCANNER: return kScannerPriorities;
        case NOL_FUNC_FAX: return kFaxPriorities;
        case NOL_FUNC_COPIER: return kCopierPriorities;
        default: return nullptr;
    }
}

// The most statuses one ranking looks at.
constexpr size_t kMaxNormalised = 30;

// The service-call text of a status: from its last "SC" on.
void ServiceCallText(const char* text, char* out, size_t size) {
    // Each later "SC" overwrites the earlier one: "SC101 SC542" yields "SC542". Without any, the
    // result is an empty string.
    const char* from = nullptr;
    for (const char* p = text; *p && p[1]; ++p)
        if (p[0] == 'S' && p[1] == 'C') from = p;
    out[0] = '\0';
    if (!from) return;
    // One byte is kept for the terminator, so size must be at least 1 and a longer text is cut.
    size_t n = strnlen(from, size - 1);
    std::memcpy(out, from, n);
    out[n] = '\0';
}

}  // namespace

// Builds a shallow copy: work shares its strings and lists with the records behind the tree, so it
// must not outlive them or free them. On failure work is left unwritten.
DWORD MergeStatusTree(DWORD functionType, InfoPacket* statusTree, PrnInfoEx* work) {
    const DWORD function = functionType & 0xFFFF;
    DWORD rootKind = 0, rootLength = 0;
    if (!IsFunctionType(functionType) || !PacketKind(statusTree, &rootKind, &rootLength) ||
        rootKind != NOL_PACKET_STATUS)
        return ERROR_INVALID_PARAMETER;

    InfoPacket* children = FirstChild(statusTree);
    PrnInfoEx* general = RecordOf(FindByKind(children, kGeneralKind));
    // The device as a whole has no packet kind of its own: a child whose kind is the
    // root's data length names its record, as monitors have always been able to
    // send; without one the general record stands for the device.
    InfoPacket* functionPacket = function == NOL_FUNC_DEVICE ? FindByKind(children, rootLength)
                                                             : FindByKind(children, FunctionKind(function));
    PrnInfoEx* record = function == NOL_FUNC_DEVICE && !functionPacket ? general : RecordOf(functionPacket);
    // The general record is required even when the function has one of its own, because the
    // overrides below read from it.
    if (!UsableRecord(general) || !UsableRecord(record)) return ERROR_INVALID_PARAMETER;

    *work = *record;
    // The list and its count move together. When the general record has no statuses, both stay
    // those of the function's record.
    if (general->pEngineStatus) {
        work->pEngineStatus = general->pEngineStatus;
        work->engineStatusCount = general->engineStatusCount;
    }
    for (Text text : {Text::ModelName, Text::MakerName, Text::Description, Text::SysVersion, Text::MainProgVersion,
                      Text::KpsVersion}) {
        // A null text in the general record does not erase the function's own text.
        char* value = *TextField(general, text);
        if (value) *TextField(work, text) = value;
    }
    for (List list : {List::LoadedEmul, List::LoadedFont, List::TrayInfo, List::OutBinInfo, List::DeviceInfo,
                      List::EmulUniqInfo}) {
        // Same rule as for the texts: an empty general list leaves the function's list and count
        // in place.
        InfoNode* head = *ListHead(general, list);
        if (!head) continue;
        *ListHead(work, list) = head;
        *ListCount(work, list) = *ListCount(general, list);
    }
    // These two are taken unconditionally, so a zero in the general record also replaces the
    // function's value.
    work->memorySize = general->memorySize;
    work->modelIndex = general->modelIndex;
    return NO_ERROR;
}

// Tries the comma-separated elements in order. When none matches, normalised and x keep their
// former values.
bool MatchStatusPattern(DWORD code, const char* patterns, DWORD* normalised, DWORD* x) {
    char text[16];
    // The signed form needs at most 11 characters. Codes such as kNoResponse print with a minus
    // sign, which no pattern here begins with.
    std::snprintf(text, sizeof text, "%d", int(code));
    for (const char* element = patterns; *element;) {
        size_t length = std::strcspn(element, ",");
        if (length && MatchElement(text, element, length, normalised, x)) return true;
        element += length;
        if (*element == ',') ++element;
    }
    return false;
}

// Turns raw statuses into entries in list order, one for one, and ignores those beyond max. The
// order of the branches matters: a code is handled by the first test it passes.
size_t NormaliseStatuses(const PrnInfoEx* work, StatusEntry* entries, size_t max) {
    static constexpr DWORD kDuplexDependent[] = {40023, 40025, 40100, 40157, 40204, 42001};
    static constexpr DWORD kServiceCalls[] = {40800, 40801, 40802, 50199};
    constexpr DWORD kVariant = 1000000;
    const bool duplex = HasDeviceInfo(work, 135);

    size_t count = 0;
    for (const InfoNode* node = work->pEngineStatus; node && count < max; node = node->next) {
        const auto* status = reinterpret_cast<const EngineStatusNode*>(node);
        const DWORD c = status->code;
        StatusEntry& e = entries[count++];
        // Branches that set no sub-value or text rely on these zeros, as the caller's array is not
        // initialised.
        std::memset(&e, 0, sizeof e);
        DWORD n = 0, x = 0;
        if (MatchStatusPattern(c, kPaperPattern, &n, &x)) {
            // 41200 stays 41000, while 41201 becomes 1041000; both keep sub-value 2.
            e.code = n == 41000 && c % 100 != 0 ? 41000 + kVariant : n;
            // A zero digit is reported as 6: 46000 gets sub-value 6, 46200 gets 2.
            e.subValue = x == 0 ? 6 : x;
        } else if (MatchStatusPattern(c, kOutputFullPattern, &n, &x)) {
            if (n == 30350) {
                // Full, near-full and plain 30330 statuses share one code, so they rank equally
                // and differ only by sub-value: 30352 gives 102, 30342 gives 202, 30330 gives 10.
                e.code = 30330;
                e.subValue = x + 100;
            } else {
                e.code = 40350;
                // The numbering runs backwards here: 40352 gives 105.
                e.subValue = 107 - x;
            }
        } else if (MatchStatusPattern(c, kOutputNearFullPattern, &n, &x)) {
            e.code = 30330;
            e.subValue = x + 200;
        } else if (c == 30330) {
            e.code = 30330;
            e.subValue = 10;
        } else if (MatchStatusPattern(c, kSupplyPattern, &n, &x)) {
            // The exact code is a state of the whole unit; the others name a toner.
            if (n == 30130) {
                // 30130 keeps its code with sub-value 2000, whereas 30132 becomes 1030130 with
                // 302.
                e.code = c == 30130 ? 30130 : 30130 + kVariant;
                e.subValue = c == 30130 ? 2000 : x + 300;
            } else if (n == 40010) {
                // The exact code in this group is 40011, not 40010: 40010 itself becomes 1040010
                // with sub-value 300.
                e.code = c == 40011 ? 40011 : 40010 + kVariant;
                e.subValue = c == 40011 ? 2000 : x + 300;
            } else if (n == 40130 && c == 40139) {
                // Must come before the general 40130 case, which would turn it into 1040130 with
                // sub-value 309.
                e.code = 40139;
            } else if (n == 40130) {
                e.code = c == 40130 ? 40130 : 40130 + kVariant;
                e.subValue = c == 40130 ? 2000 : x + 300;
            } else {
                // Reached by 1007x and 3001x: 30012 gives 30010 with sub-value 302.
                e.code = n;
                e.subValue = x + 300;
            }
        } else if (Contains(kDuplexDependent, c)) {
            // Without device option 135, 40100 becomes 1040100, which has rows and texts of its
            // own to be looked up by.
            e.code = duplex ? c : c + kVariant;
        } else if (Contains(kServiceCalls, c)) {
            e.code = c;
            ServiceCallText(status->text, e.text, sizeof e.text);
        } else {
            e.code = c;
        }
    }
    return count;
}

// False means that the function has no table; a code merely absent from the table returns true
// with priority 255.
bool StatusPriority(DWORD functionType, DWORD code, BYTE* priority) {
    const PriorityRow* table = PriorityTable(functionType);
    if (!table) return false;
    *priority = 255;
    for (const PriorityRow* row = table; row->code != kEnd; ++row) {
        if (row->code != code) continue;
        *priority = row->priority;
        break;
    }
    return true;
}

// Keeps every status that shares the lowest priority number and drops the rest. For the printer,
// 46000 (100) and 40800 (8) leave only 40800.
DWORD RankStatuses(DWORD functionType, const PrnInfoEx* work, StatusEntry* out, size_t max, size_t* count) {
    *count = 0;
    BYTE unused = 0;
    // Code 0 is only a probe for the table. Once it succeeds, the calls in the loop below cannot
    // fail, so each priority is set.
    if (!StatusPriority(functionType, 0, &unused)) return NOL_ERROR_NOT_FOUND;

    StatusEntry entries[kMaxNormalised];
    BYTE priorities[kMaxNormalised];
    const size_t n = NormaliseStatuses(work, entries, kMaxNormalised);
    // If no status has a row, best stays 255 and all of them count as equally urgent.
    BYTE best = 255;
    for (size_t i = 0; i < n; ++i) {
        StatusPriority(functionType, entries[i].code, &priorities[i]);
        if (priorities[i] < best) best = priorities[i];
    }
    size_t taken = 0;
    // The limit applies before sorting, so with too many equals the earliest in the list survive,
    // not those with the lowest codes.
    for (size_t i = 0; i < n && taken < max; ++i)
        if (priorities[i] == best) out[taken++] = entries[i];

    // Bubble sort keeps entries of equal code and sub-value in list order.
    for (size_t pass = 0; pass + 1 < taken; ++pass) {
        // After each pass the largest remaining entry is at the end, so the range shrinks by one.
        for (size_t i = 0; i + 1 < taken - pass; ++i) {
            const StatusEntry& a = out[i];
            const StatusEntry& b = out[i + 1];
            // Strictly greater in both comparisons: swapping equals would break the list order and
            // keep moving them.
            if (a.code > b.code || (a.code == b.code && a.subValue > b.subValue)) std::swap(out[i], out[i + 1]);
        }
    }
    *count = taken;
    // An empty status list is also a success, with a count of 0, so callers must check the count
    // before reading the first entry.
    return NO_ERROR;
}

}  // namespace nol
