// The capability answers among themselves: the composite answers bound by name to
// the rows of the capability table.
#pragma once

#include "settingsapi/api.h"

// A zeroed heap block of count elements, freed when the holder goes.
template <typename T>
class ApiCapsWork {
public:
    explicit ApiCapsWork(long count) {
        uint32_t bytes = 0;
        if (count > 0 && !__builtin_mul_overflow(uint32_t(count), uint32_t(sizeof(T)), &bytes))
            data_ = static_cast<T*>(StgAllocZero(bytes));
    }
    ~ApiCapsWork() { StgFree(data_); }
    ApiCapsWork(const ApiCapsWork&) = delete;
    ApiCapsWork& operator=(const ApiCapsWork&) = delete;
    T* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    T* data_ = nullptr;
};

// The whole settings pushed on the history and restored from it when the holder goes.
class ApiCapsHistoryHold {
public:
    explicit ApiCapsHistoryHold(SettingsContext* ctx) : ctx_(ctx) { StgPushHistory(ctx); }
    ~ApiCapsHistoryHold() { StgPopHistory(ctx_, 1); }
    ApiCapsHistoryHold(const ApiCapsHistoryHold&) = delete;
    ApiCapsHistoryHold& operator=(const ApiCapsHistoryHold&) = delete;

private:
    SettingsContext* ctx_;
};

// The output-tray list: a leading 0, then the non-zero values of the n found; only
// the 0 (answer 1) when fewer than two non-zero values remain.
LONG ApiCapsLeadTrayList(const int32_t* found, int32_t n, LONG* values);

// The answer of another capability of the same context, from its handler (the
// dispatcher's gates are not applied).
LONG ApiCapsAsk(SettingsContext* ctx, DWORD id, void* buffer);

LONG ApiCapsColor(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsPrintMethods(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsScaleSelectable(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsMarkSheet(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsWatermarkKinds(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsWatermarkValues(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsWatermarkNames(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsMarkPapers(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsFoldValues(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsTwoPlaneValues(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsAuthentication(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsAuthenticationValues(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsPresetNames(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsLoadShareValues(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsDuplexTypes(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsDuplexOptions(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsNupTypes(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsNupOptions(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsColorModes(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsColorBound(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsUserMacros(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsUserMacroNames(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsTonerSave(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsTonerSaveValues(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsColorMatching(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsIcmValues(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsIcmNames(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsMatchingModes(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsMatchingModeNames(SettingsContext* ctx, DWORD id, void* buffer);
