// The store of the extended printer-information record: its lists of nodes, its
// texts and the name tables. Every block comes from the global heap, since the
// caller frees the nodes and texts it receives with GlobalFree.
#include <cstring>
#include <initializer_list>

#include "statusdata/nol_internal.h"

namespace nol {

InfoNode** ListHead(PrnInfoEx* record, List list) {
    switch (list) {
        case List::EngineStatus: return &record->pEngineStatus;
        case List::LoadedEmul: return &record->pLoadedEmul;
        case List::LoadedFont: return &record->pLoadedFont;
        case List::TrayInfo: return &record->pTrayInfo;
        case List::OutBinInfo: return &record->pOutBinInfo;
        case List::DeviceInfo: return &record->pDeviceInfo;
        case List::EmulUniqInfo: return &record->pEmulUniqInfo;
    }
    return nullptr;
}

DWORD* ListCount(PrnInfoEx* record, List list) {
    switch (list) {
        case List::EngineStatus: return &record->engineStatusCount;
        case List::LoadedEmul: return &record->loadedEmulCount;
        case List::LoadedFont: return &record->loadedFontCount;
        case List::TrayInfo: return &record->trayCount;
        case List::OutBinInfo: return &record->outBinCount;
        case List::DeviceInfo: return &record->deviceInfoCount;
        case List::EmulUniqInfo: return &record->emulUniqCount;
    }
    return nullptr;
}

char** TextField(PrnInfoEx* record, Text text) {
    switch (text) {
        case Text::ModelName: return &record->pModelName;
        case Text::MakerName: return &record->pMakerName;
        case Text::Description: return &record->pDescription;
        case Text::SysVersion: return &record->pSYSVersion;
        case Text::MainProgVersion: return &record->pMainProgVersion;
        case Text::KpsVersion: return &record->pKPSVersion;
    }
    return nullptr;
}

InfoNode* NewNode(DWORD size) {
    if (size < sizeof(InfoNode)) size = sizeof(InfoNode);
    auto* node = static_cast<InfoNode*>(GlobalAlloc(GPTR, size));
    if (node) node->size = size;
    return node;
}

int AddNode(PrnInfoEx* record, List list, InfoNode* node) {
    if (!node) return 0;
    node->next = nullptr;
    InfoNode** link = ListHead(record, list);
    while (*link) link = &(*link)->next;
    *link = node;
    ++*ListCount(record, list);
    return 1;
}

int ClearList(PrnInfoEx* record, List list) {
    InfoNode** head = ListHead(record, list);
    for (InfoNode* node = *head; node;) {
        InfoNode* next = node->next;
        GlobalFree(node);
        node = next;
    }
    *head = nullptr;
    *ListCount(record, list) = 0;
    return 1;
}

InfoNode* FindNode(InfoNode* head, WORD id) {
    for (InfoNode* node = head; node; node = node->next)
        if (node->id == id) return node;
    return nullptr;
}

InfoNode* FindOrAddNode(InfoNode** head, DWORD size, WORD id, DWORD* count) {
    InfoNode** link = head;
    for (; *link; link = &(*link)->next)
        if ((*link)->id == id) return *link;
    InfoNode* node = NewNode(size);
    if (!node) return nullptr;
    node->id = id;
    *link = node;
    if (count) ++*count;
    return node;
}

InfoNode* RemoveNode(InfoNode* head, InfoNode* node) {
    for (InfoNode** link = &head; *link; link = &(*link)->next) {
        if (*link != node) continue;
        *link = node->next;
        GlobalFree(node);
        break;
    }
    return head;
}

bool HasDeviceInfo(const PrnInfoEx* record, WORD code) { return FindNode(record->pDeviceInfo, code) != nullptr; }

bool AddEngineStatus(PrnInfoEx* record, DWORD code) {
    auto* node = reinterpret_cast<EngineStatusNode*>(NewNode(kEngineStatusNodeSize));
    if (!node) return false;
    node->id = WORD(code);
    node->code = code;
    return AddNode(record, List::EngineStatus, reinterpret_cast<InfoNode*>(node)) != 0;
}

bool AddDeviceInfo(PrnInfoEx* record, WORD code) {
    InfoNode* node = NewNode(kDeviceInfoNodeSize);
    if (!node) return false;
    node->id = code;
    return AddNode(record, List::DeviceInfo, node) != 0;
}

int SetText(PrnInfoEx* record, Text text, const char* value) {
    ClearText(record, text);
    if (!value) return 1;
    char** field = TextField(record, text);
    size_t n = std::strlen(value);
    auto* copy = static_cast<char*>(GlobalAlloc(GMEM_FIXED, n + 1));
    if (!copy) return 0;
    std::memcpy(copy, value, n + 1);
    *field = copy;
    return 1;
}

void ClearText(PrnInfoEx* record, Text text) {
    char** field = TextField(record, text);
    GlobalFree(*field);
    *field = nullptr;
}

void FreeRecordContents(PrnInfoEx* record) {
    for (List list : {List::EngineStatus, List::LoadedEmul, List::LoadedFont, List::TrayInfo, List::OutBinInfo,
                      List::DeviceInfo, List::EmulUniqInfo})
        ClearList(record, list);
    for (Text text : {Text::ModelName, Text::MakerName, Text::Description, Text::SysVersion, Text::MainProgVersion,
                      Text::KpsVersion})
        ClearText(record, text);
}

// Names of the maker's printer lines; the model index is not used by this driver,
// so every row answers 255 like the end row.
const NameRow kModelNames[] = {
    {"VDLX Office Series", 255},
    {"VDLX Production Series", 255},
    {nullptr, 255},
};
const NameRow kFontNames[] = {{nullptr, 0}};
const NameRow kMediaNames[] = {{nullptr, 0}};
const NameRow kDeviceIdEmulations[] = {{nullptr, 0}};

DWORD LookUpName(const char* text, const NameRow* table) {
    if (!text || !table) return 0xFFFFFFFFu;
    const NameRow* row = table;
    for (; row->name; ++row)
        if (std::strcmp(row->name, text) == 0) return row->value;
    return row->value;
}

}  // namespace nol
