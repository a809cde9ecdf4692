// The driver API's status engine on one handle: gets and sets by status id, each set
// with its gates, snapshot, propagation, changed-status set and verify; and the
// settings-file write that a set makes when it commits (its share of a set).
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

}  // namespace
