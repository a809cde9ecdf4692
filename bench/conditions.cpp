// Condition programs: a full availability pass over every program of a model's
// conflict rules (each rule's own disable and hide programs, its option rules and its
// alerts), as a property-sheet refresh runs them, on the demo model and on a
// generated model of 9,000 option rules. Reports the programs of a pass and the time
// per program.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_machine.h"
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// The demo with nine more rules of 1,000 option rules each, whose programs read
// settings and compare them as the demo's do.
std::string ManyRules() {
    std::string text = benchkit::DemoModel();
    for (int j = 0; j < 100; ++j)
        text += "*Judge " + std::to_string(100 + j) + ": ((QDV_dmCopies > " + std::to_string(j) +
                ") && (QDV_qdmFuncSelectNup == 0))\r\n";
    const char* settings[] = {"QDV_qdmMediaType",  "QDV_dmCopies",      "QDV_qdmSortType",
                              "QDV_qdmTonerSave",  "QDV_qdmEmulation",  "QDV_qdmPunchType",
                              "QDV_qdmStapleType", "QDV_qdmDuplexType", "QDV_dmOrientation"};
    for (int r = 0; r < 9; ++r) {
        text += "*Item " + std::to_string(100 + r) + ": {";
        for (int e = 0; e < 1000; ++e) {
            int j = (r * 1000 + e) % 100;
            text += " IDS_MEDIATYPE_PLAIN Judge" + std::to_string(100 + j) + " Judge" +
                    std::to_string(100 + (j + 1) % 100) + " NULL\r\n";
        }
        text += "}\r\n*Exclusive: { " + std::string(settings[r]) + " NULL NULL Item" + std::to_string(100 + r) +
                " NULL NULL NULL NULL }\r\n";
    }
    return text;
}

using benchkit::Machine;

// Runs every program of the rules once; answers the number of programs run.
int64_t FullPass(SettingsContext* ctx, int64_t* sum) {
    int64_t programs = 0;
    auto run = [&](const BYTE* record, DWORD field) {
        const auto* program = reinterpret_cast<const ConditionOp*>(MdlGetLink(record, field));
        if (!program) return;
        *sum += MdlEvalCondition(program, ctx);
        ++programs;
    };
    for (const BYTE* rule = reinterpret_cast<const BYTE*>(MdlImageHeader(ctx->model)->rules); rule;
         rule = MdlRuleNext(rule)) {
        run(rule, MDL_RULE_DISABLE);
        run(rule, MDL_RULE_HIDE);
        for (const BYTE* o = MdlRuleOptions(rule); o; o = MdlOptionRuleNext(o)) {
            run(o, MDL_OPTION_RULE_DISABLE);
            run(o, MDL_OPTION_RULE_HIDE);
        }
        for (const BYTE* a = MdlGetLink(rule, MDL_RULE_ALERTS); a; a = MdlGetLink(a, MDL_ALERT_NEXT))
            run(a, MDL_ALERT_PROGRAM);
    }
    return programs;
}

void Pass(benchmark::State& state, const std::string& model) {
    Machine machine(model);
    int64_t sum = 0, programs = 0;
    for (auto _ : state) {
        programs = FullPass(machine.ctx(), &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["programs"] = double(programs);
    state.counters["per_program"] =
        benchmark::Counter(double(programs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DemoFullPass(benchmark::State& state) { Pass(state, benchkit::DemoModel()); }
void BM_NineThousandRulesFullPass(benchmark::State& state) { Pass(state, ManyRules()); }

}  // namespace

BENCHMARK(BM_DemoFullPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NineThousandRulesFullPass)->Unit(benchmark::kMicrosecond);
