// Helpers shared by the parts of the device-status library.
#pragma once

#include <cstddef>

#include "statusdata/statusdata.h"

namespace nol {

// ---- Module-wide state: the module handle and the language of texts. ----
HMODULE ModuleHandle();
void SetModuleHandle(HMODULE module);
LANGID ModuleLanguage();
void SetModuleLanguage(LANGID language);

// The language codes of NolSetLocale in table order.
struct LanguageRow {
    const char* code;
    WORD primary;
    WORD sublanguage;
};
extern const LanguageRow kLanguages[15];

// True when the low 16 bits name a function: 1, 2, 4, 8 or 0x8000.
bool IsFunctionType(DWORD functionType);

// Whether a fixed list of codes holds the value.
template <class T, size_t N>
constexpr bool Contains(const T (&values)[N], T value) {
    for (const T& v : values)
        if (v == value) return true;
    return false;
}

// ---- The extended record and its store. ----
enum class List { EngineStatus, LoadedEmul, LoadedFont, TrayInfo, OutBinInfo, DeviceInfo, EmulUniqInfo };
enum class Text { ModelName, MakerName, Description, SysVersion, MainProgVersion, KpsVersion };

// Node sizes of the lists.
constexpr DWORD kEngineStatusNodeSize = 280;
constexpr DWORD kLoadedEmulNodeSize = 32;
constexpr DWORD kLoadedFontNodeSize = 16;
constexpr DWORD kTrayNodeSize = 24;
constexpr DWORD kOutBinNodeSize = 16;
constexpr DWORD kDeviceInfoNodeSize = 16;
constexpr DWORD kEmulUniqNodeSize = 64;

InfoNode** ListHead(PrnInfoEx* record, List list);
DWORD* ListCount(PrnInfoEx* record, List list);
char** TextField(PrnInfoEx* record, Text text);

// A zero-filled node of `size` bytes (at least the header), or null.
InfoNode* NewNode(DWORD size);
// Appends a node at the end of a list and counts it; a null node is skipped (0).
int AddNode(PrnInfoEx* record, List list, InfoNode* node);
// Frees every node of a list (whoever allocated them); head null, count 0.
int ClearList(PrnInfoEx* record, List list);
// The first node of a list with the id, or null.
InfoNode* FindNode(InfoNode* head, WORD id);
// The first node with the id, or a new one appended (head set, count raised);
// null without memory.
InfoNode* FindOrAddNode(InfoNode** head, DWORD size, WORD id, DWORD* count);
// Unlinks and frees a node of the list; answers the new head (the caller lowers
// the count). A node that is not in the list is left alone.
InfoNode* RemoveNode(InfoNode* head, InfoNode* node);
// Whether the device-info list holds a node with the code.
bool HasDeviceInfo(const PrnInfoEx* record, WORD code);
// Appends an engine status with its code and an empty text; false without memory.
[[nodiscard]] bool AddEngineStatus(PrnInfoEx* record, DWORD code);
// Appends a device-info node with the code (a second one when it is there already);
// false without memory.
[[nodiscard]] bool AddDeviceInfo(PrnInfoEx* record, WORD code);
// Replaces a text with a copy (null clears it); 0 without memory, the field null.
[[nodiscard]] int SetText(PrnInfoEx* record, Text text, const char* value);
void ClearText(PrnInfoEx* record, Text text);
// Frees every list and text of a record, as its owner does when done with it.
void FreeRecordContents(PrnInfoEx* record);

// Name tables: rows of name and value, ended by a row without a name whose value
// answers a name that no row has.
struct NameRow {
    const char* name;
    DWORD value;
};
extern const NameRow kModelNames[];
extern const NameRow kFontNames[];
extern const NameRow kMediaNames[];
extern const NameRow kDeviceIdEmulations[];
// The value of the first row whose name equals the text byte for byte; all ones
// for a null text or table.
DWORD LookUpName(const char* text, const NameRow* table);

// ---- Packet trees. ----
// A packet of 48 + length bytes under `parent` (as its last child) or alone; null
// when data is null with a length, or without memory.
InfoPacket* CreatePacket(InfoPacket* parent, DWORD kind, const void* data, DWORD length);
// Links a packet as the parent's last child; refused for a packet that already
// has a parent or a next sibling.
bool LinkPacket(InfoPacket* parent, InfoPacket* packet);
bool PacketKind(const InfoPacket* packet, DWORD* kind, DWORD* length);
InfoPacket* FirstChild(const InfoPacket* packet);
InfoPacket* NextSibling(const InfoPacket* packet);
// The packet itself or the first of its following siblings of the kind, or null.
InfoPacket* FindByKind(InfoPacket* packet, DWORD kind);
// Copies the data when its length is exactly `size`.
bool ReadData(const InfoPacket* packet, void* out, DWORD size);
// The address of the data when its length is exactly `size`, or null.
void* DataPointer(InfoPacket* packet, DWORD size);
// Frees a packet and everything below it.
void FreeTree(InfoPacket* packet);

// ---- Status queries. ----
// Builds the PJL query for the blocks asked for under the root: 0, 8 or 87.
DWORD BuildQuery(const PrnInfoEx* record, DWORD flags, InfoPacket* root);
// Builds the emulation-unique query under the root: 0, 8 or 87.
DWORD BuildEmulUniqQuery(const PrnInfoEx* record, DWORD emulation, InfoPacket* root);

// ---- Texts handed to the caller. ----
// The size protocol of the text exports: after a composition with error `error`
// of `text`, writes the size needed and copies the text when the buffer holds it.
// Sets the last error; answers the export's result.
BOOL FinishText(DWORD error, const char* text, LPSTR buffer, DWORD* size);

// ---- Device names: trays, output bins and options. ----
// One row of a name table: the name (input and output trays) or the option code
// (device options), the string id of its localised name, and the value the
// management records use for it (tray id, bin id or device-info code).
struct DeviceNameRow {
    const char* name;
    DWORD code;
    UINT stringId;
    WORD value;
};
enum class NameKind { InputTray = 1, OutputTray = 2, DeviceOption = 3 };
// The row of a tray or bin name (compared byte for byte) or of an option code;
// null when the table has none.
const DeviceNameRow* FindTrayName(NameKind kind, const char* name);
const DeviceNameRow* FindOption(DWORD code);

// ---- Statuses of a function: merge, normalisation and ranking. ----
// A normalised status: the code, the sub-value naming the tray, bin or toner it
// concerns (0 when there is none), and for service calls the call's text.
struct StatusEntry {
    DWORD code;
    DWORD subValue;
    char text[256];
};
static_assert(sizeof(StatusEntry) == 264);

// Matches a status code against a pattern list; on a match gives the code with
// the letter positions turned to 0 and the number formed by the "x" positions.
bool MatchStatusPattern(DWORD code, const char* patterns, DWORD* normalised, DWORD* x);
// Turns the engine statuses of the working record into at most `max` entries;
// answers their count.
size_t NormaliseStatuses(const PrnInfoEx* work, StatusEntry* entries, size_t max);
// The priority of a code for the function type, 255 when the table has no row;
// false when the function type has no priority table.
bool StatusPriority(DWORD functionType, DWORD code, BYTE* priority);
// The most urgent entries (at most `max`), sorted by code and sub-value: 0 with
// their count, or NOL_ERROR_NOT_FOUND with count 0 for a type without a table.
DWORD RankStatuses(DWORD functionType, const PrnInfoEx* work, StatusEntry* out, size_t max, size_t* count);
// The most entries texts and pictures ask for.
constexpr size_t kRankForText = 10;
constexpr size_t kRankForPicture = 20;

// ---- The work behind the exports. ----
// Each answers 0 or an error code of the library.
DWORD ApplyReplyTree(InfoPacket* replyTree, PrnInfoEx* record);
// Merges the general record and the record of the function named by the status
// tree into `work` (which then shares their nodes and texts): 0 or 87.
DWORD MergeStatusTree(DWORD functionType, InfoPacket* statusTree, PrnInfoEx* work);
DWORD ComposeStatusText(DWORD functionType, const PrnInfoEx* work, DWORD textKind, char* buffer, size_t size);
DWORD DeviceName(DWORD nameKind, const void* key, DWORD check, char* buffer, size_t size);
DWORD ConvertManagementRecord(DWORD functionType, PMInfo* pm, DWORD checkLetter, DWORD flags, PrnInfoEx* record);
DWORD ConvertToPrnInfo(const PrnInfoEx* record, PrnInfo* out, DWORD blockFlags);
// The drawing list of a status picture; null with *error set on failure.
BitmapInfo* CreatePicture(DWORD functionType, const PrnInfoEx* work, DWORD* error);

}  // namespace nol
