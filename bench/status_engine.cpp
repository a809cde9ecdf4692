// The driver API's status engine on one handle: gets and sets by status id, each set
// with its gates, snapshot, propagation, changed-status set and verify; and the
// settings-file write that a set makes when it commits (its share of a set); and, to
// show where a set's time goes, the printer opening of one call and the reload of
// the printer data that each set makes.
#include <benchmark/benchmark.h>

#include "bench/bench_machine.h"
#include "settingsapi/api.h"

namespace {

using benchkit::Machine;

constexpr WORD kPrnMethod = 209;

struct Handle {
    Handle() : machine(benchkit::DemoModel()) {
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
// Copies (a simple status) and the paper size (a versioned one).
BENCHMARK(BM_GetStatus)->Arg(9)->Arg(7);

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
