// Records and status trees as a status monitor builds them: one general record
// for the device and one record per function, and a status tree (root kind 10)
// whose children point at them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing.h"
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

// Everything a record holds, as text: its scalar fields, its texts and each list
// with its count and the bytes of every node behind the link, so that two records
// compare equal exactly when a monitor would see the same.
inline std::string Describe(PrnInfoEx& record) {
    std::string out;
    auto hex = [&out](const BYTE* p, size_t n) {
        static const char digits[] = "0123456789abcdef";
        for (size_t i = 0; i < n; ++i) {
            out += digits[p[i] >> 4];
            out += digits[p[i] & 15];
        }
    };
    for (nol::List list : {nol::List::EngineStatus, nol::List::LoadedEmul, nol::List::LoadedFont, nol::List::TrayInfo,
                           nol::List::OutBinInfo, nol::List::DeviceInfo, nol::List::EmulUniqInfo}) {
        out += "list " + std::to_string(int(list)) + " count " + std::to_string(*nol::ListCount(&record, list)) + ":";
        for (const InfoNode* n = *nol::ListHead(&record, list); n; n = n->next) {
            out += ' ';
            hex(reinterpret_cast<const BYTE*>(n) + sizeof(void*), n->size - sizeof(void*));
        }
        out += '\n';
    }
    for (nol::Text text : {nol::Text::ModelName, nol::Text::MakerName, nol::Text::Description, nol::Text::SysVersion,
                           nol::Text::MainProgVersion, nol::Text::KpsVersion}) {
        const char* value = *nol::TextField(&record, text);
        out += "text " + std::to_string(int(text)) + ": " + (value ? value : "(none)") + "\n";
    }
    out += "fields: ";
    hex(reinterpret_cast<const BYTE*>(&record.memorySize), offsetof(PrnInfoEx, loadedEmulCount) - offsetof(PrnInfoEx, memorySize));
    out += " " + std::to_string(record.trayWord) + " " + std::to_string(record.outBinWord) + "\n";
    return out;
}

// Runs the work once with memory, then again with each of the first `attempts`
// allocations failing in turn (`prepare` first, with memory): every run either
// fails with 8 or leaves the record exactly as the run with memory did. Answers
// how many runs failed.
template <class Prepare, class Work>
int ExpectWholeOrOutOfMemory(PrnInfoEx& record, int attempts, Prepare prepare, Work work) {
    prepare();
    DWORD first = work();
    EXPECT_EQ(first, 0u) << "with memory";
    const std::string whole = Describe(record);
    int failures = 0;
    for (int n = 1; n <= attempts; ++n) {
        prepare();
        plattest::FailAllocationAfter(n);
        DWORD result = work();
        plattest::FailAllocationAfter(0);
        if (result == 0) {
            EXPECT_EQ(Describe(record), whole) << "allocation " << n;
        } else {
            EXPECT_EQ(result, DWORD(ERROR_NOT_ENOUGH_MEMORY)) << "allocation " << n;
            ++failures;
        }
    }
    return failures;
}

}  // namespace noltest
