// The driver API's status engine on one handle: gets and sets by status id (paper,
// print method, duplex, N-up, index rotation), each set with its gates, snapshot,
// propagation, changed-status set and verify; and the settings-file write that a set
// makes when it commits (its share of a set); and, to show where a set's time goes,
// the printer opening of one call and the reload of the printer data that each set
// makes.
#include <benchmark/benchmark.h>

#include "bench/bench_machine.h"
#include "settingsapi/api.h"

namespace {

using benchkit::Machine;

constexpr WORD kPrnMethod = 209;

// The binding margins of duplex and the N-up kind, which the demo model leaves out.
constexpr char kFunctionSettings[] =
    "*OpenUI *QDV_qdmMarginOdd: Numeric\r\n*NumericValue: \"3 0 0 4724 1 1\"\r\n*CloseUI\r\n"
    "*OpenUI *QDV_qdmMarginEven: Numeric\r\n*NumericValue: \"3 0 0 4724 1 1\"\r\n*CloseUI\r\n"
    "*OpenUI *QDV_qdmNUPPOSTKind: PickOne\r\n*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_1: \"\"\r\n"
    "*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_2: \"\"\r\n*DefaultQDV_qdmNUPPOSTKind: QDMNUPPOSTKIND_1\r\n*CloseUI\r\n";

struct Handle {
    Handle() : machine(benchkit::DemoModel() + kFunctionSettings) {
        ApiSetActiveLevel(API_LEVEL_MAX);
        ctx = ApiContextOfHandle(ApiOpenHandle("Bench"));
        if (!ctx) {
            fprintf(stderr, "no driver-API handle\n");
            abort();
        }
        // The settings folder exists as the driver's set-up makes it, so that the
        // settings files are really read and written.
        WCHAR folder[CMN_PATH_CCH] = {};
        if (!CmnGetSettingsFolderForPrinter(folder, CMN_PATH_CCH, machine.printer()) ||
            (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)) {
            fprintf(stderr, "no settings folder\n");
            abort();
        }
    }
    Machine machine;
    SettingsContext* ctx = nullptr;
};

Handle& TheHandle() {
    static Handle handle;
    return handle;
}

void PutU32(BYTE* record, DWORD offset, DWORD value) { ApiPutRecordU32(record, offset, value); }

void BM_GetStatus(benchmark::State& state) {
    SettingsContext* ctx = TheHandle().ctx;
    const long id = long(state.range(0));
    BYTE record[32] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ApiGetStatus(ctx, id, record, 0));
        benchmark::ClobberMemory();
    }
}
// Copies (a simple status), the paper size (a versioned one), duplex with its margins
// and index rotation.
BENCHMARK(BM_GetStatus)->Arg(9)->Arg(7)->Arg(15)->Arg(62);

// The print method: its read takes the method from the settings INI and the names
// and passwords from job control, one exchange with the job-control module each.
void BM_GetPrintMethod(benchmark::State& state) {
    SettingsContext* ctx = TheHandle().ctx;
    BYTE record[484] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ApiGetStatus(ctx, 10, record, 0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GetPrintMethod);

// Each set changes the value, so that every round propagates a real change.
void BM_SetStatus(benchmark::State& state) {
    SettingsContext* ctx = TheHandle().ctx;
    const long id = long(state.range(0));
    const DWORD values[2][2] = {{1, 2}, {9, 11}};  // copies; A4 and A5
    const DWORD* pair = values[id == 9 ? 0 : 1];
    BYTE record[32] = {};
    BYTE changed[API_SET_BYTES];
    int round = 0;
    for (auto _ : state) {
        PutU32(record, 0, 1);
        PutU32(record, 4, pair[round++ & 1]);
        if (ApiSetStatus(ctx, id, record, changed, 0) != 0) state.SkipWithError("the set was refused");
    }
}
BENCHMARK(BM_SetStatus)->Arg(9)->Arg(7);

// Duplex switched on with a bound edge (the trial of the model's rules, the margins)
// and off again, and N-up between two types with their kinds: each round a real change.
void BM_SetFunction(benchmark::State& state) {
    SettingsContext* ctx = TheHandle().ctx;
    const long id = long(state.range(0));
    // Value and switch field of the two records a round alternates.
    const DWORD records[2][2][2] = {{{2, 1}, {2, 0}}, {{1, 1}, {33, 1}}};
    const DWORD (*pair)[2] = records[id == 15 ? 0 : 1];
    BYTE record[32] = {};
    BYTE changed[API_SET_BYTES];
    int round = 0;
    for (auto _ : state) {
        const DWORD* r = pair[round++ & 1];
        PutU32(record, 0, 1);
        PutU32(record, 4, r[0]);
        PutU32(record, 8, 100);
        PutU32(record, 12, 100);
        PutU32(record, 28, r[1]);
        if (ApiSetStatus(ctx, id, record, changed, 0) != 0) state.SkipWithError("the set was refused");
    }
}
BENCHMARK(BM_SetFunction)->Arg(15)->Arg(14);

// The write of the print method to the printer's storage that every committed set makes.
void BM_SetStatusSettingsWrite(benchmark::State& state) {
    SettingsContext* ctx = TheHandle().ctx;
    ItemDescriptor* item = StgFindItem(ctx, kPrnMethod);
    ApiCallPrinter printer(ctx, true);
    for (auto _ : state) PrsWriteItem(ctx->printer, ctx, item, CmnGetSettingsIniPath(ctx));
}
BENCHMARK(BM_SetStatusSettingsWrite);

// The printer opening and closing that every call of the handle makes.
void BM_CallPrinter(benchmark::State& state) {
    SettingsContext* ctx = TheHandle().ctx;
    for (auto _ : state) {
        ApiCallPrinter printer(ctx, state.range(0) != 0);
        benchmark::DoNotOptimize(printer.ok());
    }
}
BENCHMARK(BM_CallPrinter)->Arg(0)->Arg(1);

// The reload of the printer-data items that a set makes before its gates.
void BM_SetStatusReload(benchmark::State& state) {
    SettingsContext* ctx = TheHandle().ctx;
    ApiCallPrinter printer(ctx, true);
    for (auto _ : state) PrsLoadPrinterData(ctx->printer, 1, ctx);
}
BENCHMARK(BM_SetStatusReload);

}  // namespace
