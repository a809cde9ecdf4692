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

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

std::string SourceDir() {
    const char* v = std::getenv("VDLX_SOURCE_DIR");
    return v ? v : VDLX_SOURCE_DIR_DEFAULT;
}

std::string Demo() {
    std::ifstream in(SourceDir() + "/models/VDLXDEMO.VDM", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The demo with nine more rules of 1,000 option rules each, whose programs read
// settings and compare them as the demo's do.
std::string ManyRules() {
    std::string text = Demo();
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

// A root of its own with the driver installed and a printer of the model.
class Machine {
public:
    explicit Machine(const std::string& model) {
        char pattern[] = "/tmp/vdlx-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        plattest::SetRoot(root_);
        plattest::SetTickCount(100000);
        std::string dir = plattest::HostPath(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3");
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/VDLXDEMO.VDM", std::ios::binary) << model;
        for (const char* file : {"vdlxgr.dll", "vdlxui.dll"}) std::ofstream(dir + "/" + file) << "module";
        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        std::u16string name = u"VDLX Demo Printer";
        di.pName = name.data();
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
        di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
        di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
        AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0);
        PRINTER_INFO_2W pi{};
        std::u16string printer = u"Bench", port = u"FILE:";
        pi.pPrinterName = printer.data();
        pi.pPortName = port.data();
        pi.pDriverName = name.data();
        printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        ctx_ = printer_ ? StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr)
                        : nullptr;
        if (!ctx_) {
            fprintf(stderr, "no context: error %u\n", GetLastError());
            abort();
        }
    }
    ~Machine() {
        StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
        StgFlushContextCache(1);
        MdlFreeModelCache();
        ClosePrinter(printer_);
        plattest::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    SettingsContext* ctx() const { return ctx_; }

private:
    std::string root_;
    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
};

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

void BM_DemoFullPass(benchmark::State& state) { Pass(state, Demo()); }
void BM_NineThousandRulesFullPass(benchmark::State& state) { Pass(state, ManyRules()); }

}  // namespace

BENCHMARK(BM_DemoFullPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NineThousandRulesFullPass)->Unit(benchmark::kMicrosecond);
