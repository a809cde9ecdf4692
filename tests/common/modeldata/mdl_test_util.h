// Helpers of the model description compiler tests.
#pragma once

#include <string>
#include <vector>

#include "common/modeldata/mdl_internal.h"
#include "tests/support/testkit.h"

namespace mdltest {

// Compiles a text (LF line ends become CR LF unless crlf is false).
inline ModelCompileUnit* Compile(const std::string& text, MdlCompileError* err = nullptr, bool crlf = true) {
    std::string bytes;
    for (char c : text) {
        if (c == '\n' && crlf) bytes += '\r';
        bytes += c;
    }
    return MdlCompileModelText(bytes.data(), DWORD(bytes.size()), u"test.mdl", err);
}

// Frees a unit at the end of a test.
struct UnitHolder {
    ModelCompileUnit* unit;
    explicit UnitHolder(ModelCompileUnit* u) : unit(u) {}
    ~UnitHolder() { MdlFreeCompileUnit(unit); }
    ModelCompileUnit* operator->() const { return unit; }
    explicit operator bool() const { return unit != nullptr; }
};

inline std::string FixturePath(const char* name) {
    return testkit::SourceDir() + "/tests/common/modeldata/fixtures/" + name;
}

inline std::string Fixture(const char* name) { return testkit::ReadHostFile(FixturePath(name)); }

inline ModelCompileUnit* CompileBytes(const std::string& bytes, MdlCompileError* err = nullptr) {
    return MdlCompileModelText(bytes.data(), DWORD(bytes.size()), u"fixture.mdl", err);
}

inline MdlSettingSymbol Setting(const char* symbol) {
    MdlSettingSymbol s{};
    EXPECT_TRUE(MdlFindSetting(symbol, &s)) << symbol;
    return s;
}

inline WORD Code(const char* option) {
    WORD c = 0;
    EXPECT_TRUE(MdlFindOptionCode(option, &c)) << option;
    return c;
}

// The first node of the setting with the variant field.
inline ModelNode* NodeOf(ModelCompileUnit* unit, const char* symbol, SHORT variant = 0) {
    SHORT key = SHORT(Setting(symbol).key);
    for (ModelNode* n = unit->header->firstNode; n; n = n->next)
        if (n->key == key && n->variant == variant) return n;
    return nullptr;
}

template <class T>
std::vector<T*> Chain(T* first) {
    std::vector<T*> out;
    for (T* e = first; e; e = e->next) out.push_back(e);
    return out;
}

inline std::vector<ModelOption*> Options(const ModelNode* node) {
    return Chain(static_cast<ModelOption*>(node->data));
}

inline std::vector<ConditionOp> Program(const JudgeEntry* j) {
    return std::vector<ConditionOp>(j->program, j->program + j->length / 4);
}

}  // namespace mdltest

inline bool operator==(const ConditionOp& a, const ConditionOp& b) {
    return a.kind == b.kind && a.operand == b.operand;
}
