// Records and status trees as a status monitor builds them: one general record
// for the device and one record per function, and a status tree (root kind 10)
// whose children point at them.
#pragma once

#include <cstring>

#include "statusdata/nol_internal.h"

namespace noltest {

class StatusRecords {
public:
    StatusRecords() {
        general.version = NOL_PRNINFOEX_VERSION;
        function.version = NOL_PRNINFOEX_VERSION;
    }
    ~StatusRecords() {
        FreeTree();
        nol::FreeRecordContents(&general);
        nol::FreeRecordContents(&function);
    }
    StatusRecords(const StatusRecords&) = delete;
    StatusRecords& operator=(const StatusRecords&) = delete;

    // Appends an engine status (with its text) to a record, the general one by default.
    void AddStatus(DWORD code, const char* text = "", PrnInfoEx* record = nullptr) {
        auto* node = reinterpret_cast<EngineStatusNode*>(nol::NewNode(nol::kEngineStatusNodeSize));
        node->id = WORD(code);
        node->code = code;
        std::strncpy(node->text, text, sizeof node->text - 1);
        nol::AddNode(record ? record : &general, nol::List::EngineStatus, reinterpret_cast<InfoNode*>(node));
    }
    void AddStatuses(std::initializer_list<DWORD> codes) {
        for (DWORD c : codes) AddStatus(c);
    }
    // Appends an installed option (device-info code) to the general record.
    void AddDeviceInfo(WORD code) {
        InfoNode* node = nol::NewNode(nol::kDeviceInfoNodeSize);
        node->id = code;
        nol::AddNode(&general, nol::List::DeviceInfo, node);
    }
    void AddDeviceInfos(std::initializer_list<WORD> codes) {
        for (WORD c : codes) AddDeviceInfo(c);
    }

    // The status tree for a function type: the general record under kind 2 and the
    // function's record under its kind (1 printer, 3 scanner, 5 fax, 4 copier).
    InfoPacket* Tree(DWORD functionType) {
        FreeTree();
        tree_ = nol::CreatePacket(nullptr, NOL_PACKET_STATUS, nullptr, 0);
        PrnInfoEx* g = &general;
        PrnInfoEx* f = &function;
        nol::CreatePacket(tree_, 2, &g, sizeof g);
        DWORD kind = 0;
        switch (functionType & 0xFFFF) {
            case NOL_FUNC_PRINTER: kind = 1; break;
            case NOL_FUNC_SCANNER: kind = 3; break;
            case NOL_FUNC_FAX: kind = 5; break;
            case NOL_FUNC_COPIER: kind = 4; break;
            default: break;
        }
        if (kind) nol::CreatePacket(tree_, kind, &f, sizeof f);
        return tree_;
    }
    void FreeTree() {
        if (tree_) nol::FreeTree(tree_);
        tree_ = nullptr;
    }

    PrnInfoEx general{};
    PrnInfoEx function{};

private:
    InfoPacket* tree_ = nullptr;
};

}  // namespace noltest
