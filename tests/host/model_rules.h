// What the rules of a printer's compiled model read and write, found in the model
// itself: every comparison of a setting that a rule's programs make (its atoms), and
// for each setting's rule the atoms it reads and the settings its actions write. A
// state of the settings is told, as the rules see it, by which atoms hold in it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "common/modeldata/model_image.h"
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "common/system/system.h"

namespace hosttest {

// A comparison of a setting with a number that a rule's program makes; a setting read
// alone (its truth) compares it with 0.
struct Atom {
    WORD item = 0;
    WORD op = MDL_OPR_NE;
    WORD constant = 0;
    bool operator<(const Atom& o) const {
        return item != o.item ? item < o.item : op != o.op ? op < o.op : constant < o.constant;
    }
    bool operator==(const Atom& o) const { return item == o.item && op == o.op && constant == o.constant; }
};

// The rule of one setting, or a block of the job-header scripts: what its programs
// read (atoms, by their place in the model's list), which settings its actions set and
// which settings a block prints (item 0 for a block).
struct RuleFacts {
    WORD item = 0;
    std::set<size_t> reads;
    std::set<WORD> writes;
    std::set<WORD> prints;
};

class ModelRules {
public:
    // Reads every rule of the context's model.
    explicit ModelRules(SettingsContext* ctx) {
        if (!ctx || !ctx->model) return;
        for (const BYTE* n = reinterpret_cast<const BYTE*>(MdlImageHeader(ctx->model)->firstNode); n;
             n = MdlNodeNext(n)) {
            const BYTE* rule = MdlNodeRule(n);
            if (!rule) continue;
            RuleFacts facts;
            facts.item = MdlNodeItemId(n);
            ReadProgram(rule, MDL_RULE_DISABLE, &facts);
            ReadProgram(rule, MDL_RULE_HIDE, &facts);
            ReadProgram(rule, MDL_RULE_THIRD, &facts);
            for (const BYTE* o = MdlGetLink(rule, MDL_RULE_OPTIONS); o; o = MdlGetLink(o, MDL_OPTION_RULE_NEXT)) {
                ReadProgram(o, MDL_OPTION_RULE_DISABLE, &facts);
                ReadProgram(o, MDL_OPTION_RULE_HIDE, &facts);
            }
            for (const BYTE* a = MdlGetLink(rule, MDL_RULE_ALERTS); a; a = MdlGetLink(a, MDL_ALERT_NEXT)) {
                ReadProgram(a, MDL_ALERT_PROGRAM, &facts);
                for (const BYTE* r = MdlGetLink(a, MDL_ALERT_ACTIONS); r; r = MdlGetLink(r, MDL_ALERT_ACTION_NEXT))
                    ReadGroups(MdlGetLink(r, MDL_ALERT_ACTION_GROUPS), &facts);
            }
            ReadGroups(MdlGetLink(rule, MDL_RULE_ACTIONS1), &facts);
            ReadGroups(MdlGetLink(rule, MDL_RULE_ACTIONS2), &facts);
            rules_.push_back(std::move(facts));
        }
        const CompiledModelHeader* header = MdlImageHeader(ctx->model);
        for (int k = 0; k < MDL_SCRIPT_COUNT; ++k) ReadBlock(reinterpret_cast<const BYTE*>(header->scripts[k]), {}, {}, 0);
    }

    const std::vector<Atom>& atoms() const { return atoms_; }
    const std::vector<RuleFacts>& rules() const { return rules_; }
    // Every setting a job-header script prints, under a condition or not.
    const std::set<WORD>& printed() const { return printed_; }

    // Whether a job-header script prints the setting with the context's settings: on
    // some path to one of its groups every block's program holds (or, in an else
    // branch, does not).
    bool Prints(WORD item, SettingsContext* ctx) const {
        const auto paths = paths_.find(item);
        if (paths == paths_.end()) return false;
        for (const Path& path : paths->second) {
            bool holds = true;
            for (const auto& [program, then] : path)
                holds = holds && (MdlEvalCondition(program, ctx) != 0) == then;
            if (holds) return true;
        }
        return false;
    }

    // Which atoms hold in the context's settings, one character each ('1' or '0').
    std::string Holding(SettingsContext* ctx) const {
        std::string held;
        for (const Atom& a : atoms_) {
            const ConditionOp program[] = {{MDL_OP_SETTING, a.item},
                                           {MDL_OP_CONSTANT, a.constant},
                                           {MDL_OP_OPERATOR, a.op},
                                           {MDL_OP_OPERATOR, MDL_OPR_END}};
            held += MdlEvalCondition(program, ctx) ? '1' : '0';
        }
        return held;
    }

    // The atom as a person reads it: "item 121 == 13401".
    static std::string Text(const Atom& a) {
        static const char* const kOps[] = {"?", "==", "!=", "&&", "||", "!", ">", "<", ">=", "<="};
        return "item " + std::to_string(a.item) + " " + (a.op < 10 ? kOps[a.op] : "?") + " " +
               std::to_string(a.constant);
    }

private:
    size_t AtomIndex(const Atom& a) {
        for (size_t i = 0; i < atoms_.size(); ++i)
            if (atoms_[i] == a) return i;
        atoms_.push_back(a);
        return atoms_.size() - 1;
    }

    // The atoms of a program: each setting compared with the constant after it, or
    // read alone.
    void ReadProgram(const BYTE* record, DWORD offset, RuleFacts* facts) {
        const auto* op = reinterpret_cast<const ConditionOp*>(MdlGetLink(record, offset));
        for (int i = 0; op && i < 256; ++i, ++op) {
            if (op->kind == MDL_OP_OPERATOR && op->operand == MDL_OPR_END) break;
            if (op->kind != MDL_OP_SETTING) continue;
            Atom a;
            a.item = op->operand;
            if (op[1].kind == MDL_OP_CONSTANT && op[2].kind == MDL_OP_OPERATOR &&
                (op[2].operand == MDL_OPR_EQ || op[2].operand == MDL_OPR_NE ||
                 (op[2].operand >= MDL_OPR_GT && op[2].operand <= MDL_OPR_LE))) {
                a.constant = op[1].operand;
                a.op = op[2].operand;
            }
            facts->reads.insert(AtomIndex(a));
        }
    }

    void ReadGroups(const BYTE* group, RuleFacts* facts) {
        for (; group; group = MdlGetLink(group, MDL_GROUP_NEXT)) {
            ReadProgram(group, MDL_GROUP_PROGRAM, facts);
            for (const BYTE* e = MdlGetLink(group, MDL_GROUP_ACTIONS); e; e = MdlGetLink(e, MDL_ACTION_NEXT))
                if (MdlGet<SHORT>(e, MDL_ACTION_TARGET_KIND) == 0) facts->writes.insert(MdlGet<WORD>(e, MDL_ACTION_TARGET));
        }
    }

    // A block of a script: a block with a program is a rule of its own, which holds the
    // settings the groups of its branches (and of the blocks in them) print; every
    // setting printed goes to printed_ as well.
    // The programs of the blocks on the way to a group, each with the branch taken
    // (true: then).
    using Path = std::vector<std::pair<const ConditionOp*, bool>>;

    void ReadBlock(const BYTE* block, std::vector<size_t> holders, const Path& path, int depth) {
        if (!block || depth >= MDL_MAX_SCRIPT_DEPTH) return;
        const auto* program = reinterpret_cast<const ConditionOp*>(MdlGetLink(block, MDL_BLOCK_PROGRAM));
        if (program) {
            RuleFacts facts;
            ReadProgram(block, MDL_BLOCK_PROGRAM, &facts);
            rules_.push_back(std::move(facts));
            holders.push_back(rules_.size() - 1);
        }
        for (DWORD branch : {DWORD(MDL_BLOCK_THEN), DWORD(MDL_BLOCK_ELSE)}) {
            Path way = path;
            if (program) way.emplace_back(program, branch == MDL_BLOCK_THEN);
            for (const BYTE* e = MdlGetLink(block, branch); e; e = MdlGetLink(e, MDL_ELEMENT_NEXT)) {
                const ULONGLONG kind = MdlGet<ULONGLONG>(e, MDL_ELEMENT_KIND);
                if (kind == MDL_ELEMENT_BLOCK) {
                    ReadBlock(MdlGetLink(e, MDL_ELEMENT_NESTED), holders, way, depth + 1);
                } else if (kind == MDL_ELEMENT_GROUP) {
                    const ItemSymbol* symbol = StgFindSymbolByKey(MdlGet<WORD>(e, MDL_ELEMENT_KEY));
                    if (!symbol || !symbol->item) continue;
                    printed_.insert(symbol->item);
                    paths_[symbol->item].push_back(way);
                    for (size_t h : holders) rules_[h].prints.insert(symbol->item);
                }
            }
        }
    }

    std::vector<Atom> atoms_;
    std::vector<RuleFacts> rules_;
    std::set<WORD> printed_;
    std::map<WORD, std::vector<Path>> paths_;
};

}  // namespace hosttest
