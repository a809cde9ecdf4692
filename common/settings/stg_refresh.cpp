// The refresh pass that merges a caller's DEVMODE into a context, the defaults image
// of a context, and the follow-up of a paper change.
#include <cstring>

#include "common/persist/persist.h"
#include "common/persist/plg_registry.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kSameAsSource = 1024;

// The private state bytes that stay the context's over a merge.
constexpr DWORD kKeptStateBytes[] = {1219, 1220, 1221, 1222, 1223, 1224, 1227, 1231, 1233, 1234, 1235};

// The secrets that no stored image carries: job and stored passwords, the
// authentication password, the network key and its check copies.
constexpr WORD kSecretItems[] = {207, 208, 1113, 1114, 1115, 1116};

bool Meets(DWORD flags, DWORD mask) { return (flags & mask) != 0; }

// Classifies the merged private part: 0 current, 1 converts, 2 or more foreign.
int ClassifyPrivate(const BYTE* dm) {
    // The test for a current layout comes first; only a part of the same model that is not current
    // gets its class from the version check. Anything else is foreign.
    if (DmIsPrivateCurrent(dm, 0)) return 0;
    if (DmIsPrivateSameModel(dm, 0)) return DmCheckPrivateVersion(dm);
    return 2;
}

void CheckBackgroundPlugin(SettingsContext* ctx) {
    SettingsState* state = ctx->state;
    state->backgroundPlugin = PlgHasBackgroundPlugin(ctx) ? 1 : 0;
    state->backgroundPluginPath = PlgGetBackgroundPluginPath(ctx, nullptr) ? 1 : 0;
    // The plug-in and its path are both required. If one is missing, only this item is cleared and
    // the other settings keep their values.
    if (!state->backgroundPlugin || !state->backgroundPluginPath) {
        StgSetItemValue(ctx, QDV_qdmFunc2SelectTintBlockUI, 0);
        return;
    }
    StgSetItemValue(ctx, QDV_qdmFunc2SelectTintBlockUI, 1);
    StgSetItemValue(ctx, QDV_qdmFuncSelectCopyProtect, 1);
    StgSetItemValue(ctx, QDV_qdmFuncSelectWaterMark, 0);
    StgSetItemValue(ctx, QDV_qdmFuncSelectTonerSave, 0);
    uint64_t kind = StgGetItemValue(ctx, QDV_qdmNUPPOSTKind, nullptr);
    // Kinds 10 and 11 are not kept together with the plug-in: N-up is switched off, the kind falls
    // back to 1, and the type becomes 1 for portrait (orientation 1) or 3 otherwise.
    if (kind == 10 || kind == 11) {
        StgSetItemValue(ctx, QDV_qdmFuncSelectNup, 0);
        StgSetItemValue(ctx, QDV_qdmNUPPOSTKind, 1);
        StgSetItemValue(ctx, QDV_qdmNUPType, StgGetItemValue(ctx, QDV_dmOrientation, nullptr) == 1 ? 1 : 3);
    }
}

// A user paper size in item 8 keeps its slot in step with the custom size.
void StoreUserSize(SettingsContext* ctx) {
    DWORD paper = DWORD(StgGetItemValue(ctx, QDV_dmPaperSize, nullptr));
    // The test also lets the custom sizes 256 and 448 through, so they take the same steps as ids
    // 384 to 393.
    if (!CndIsUserSizePaper(paper, ctx)) return;
    PrsLoadAllFreeSizes(ctx);
    int slot = PrsPaperToFreeSizeSlot(WORD(paper), ctx);
    PrsCustomSizeToSlot(ctx, WORD(paper), slot);
    PrsFreeSizeSlotToItems2(ctx, slot);
}

}  // namespace

void StgClearItemsIn(SettingsContext* ctx, SettingsBuffer* image, const WORD* ids, size_t count) {
    if (!ctx || !image || !ids) return;
    for (size_t i = 0; i < count; ++i) {
        ItemDescriptor* item = StgFindItem(ctx, ids[i]);
        BYTE* at = stg::ItemIn(image, item);
        // An id for which ItemIn gives no address is skipped, and the descriptor is read only
        // after that test. The length comes from the type word, so just the item's own bytes are
        // cleared.
        if (at) std::memset(at, 0, stg::NeededBytes(uint32_t(item->typeWord)));
    }
}

void StgClearSecretItems(SettingsContext* ctx, SettingsBuffer* image) {
    StgClearItemsIn(ctx, image, kSecretItems, sizeof kSecretItems / sizeof kSecretItems[0]);
}

int StgRefreshSettings(SettingsContext* ctx, const void* devmode, DWORD flags) {
    // Without steps the refreshed event carries the flags as a plain value; with steps it carries
    // their address.
    return StgRefreshSettingsWith(ctx, devmode, flags, nullptr);
}

int StgRefreshSettingsWith(SettingsContext* ctx, const void* devmode, DWORD flags, const StgRefreshSteps* steps) {
    // Without the run flag the call counts as a success and touches nothing, not even the context.
    if (!(flags & STG_REFRESH_RUN)) return 1;
    BYTE* own = DmGetContextDevmode(ctx);
    if (!own || !ctx->state) return 0;
    SettingsState* state = ctx->state;
    const DWORD whole = DmGetDevmodeSize();
    auto* scratch = static_cast<BYTE*>(StgAllocZero(whole));
    if (!scratch) return 0;
    // The flags are kept in the state as well, where the decoding step can change them; they are
    // read back from there twice below.
    state->refreshFlags = flags;
    if (!(flags & STG_REFRESH_QUIET)) StgSetItemValue(ctx, QDV_wdmCtrlWorkPrompt, (flags & STG_REFRESH_WORK_PROMPT) ? 1 : 0);
    // The scratch copy starts as the context's own data, so whatever the caller's DEVMODE does not
    // supply keeps the context's value, and a call without a DEVMODE merges the context with
    // itself.
    std::memcpy(scratch, own, whole);

    const DWORD publicSize = DmGetPublicSize();  // the context's own layout
    const DWORD privateSize = DmGetPrivateSize();
    if (devmode) {
        DmCopyDevmodeStrict(devmode, scratch);
        int kind = ClassifyPrivate(scratch);
        if (kind == 1) {
            // The upgrade works on the context's DEVMODE, so the scratch data is moved there,
            // converted, and copied back to take part in the merge like current data.
            std::memcpy(own, scratch, whole);
            DmUpgradePrivateDevmode(own, ctx);
            std::memcpy(scratch, own, whole);
        } else if (kind >= 2) {
            // A foreign private part is unusable here and is replaced by the context's own; the
            // public fields taken from the caller remain in scratch.
            std::memcpy(scratch + publicSize, own + publicSize, privateSize);
        }
    }
    if (steps && steps->decodeScratch) {
        steps->decodeScratch(ctx, scratch);
        // Only the sync bit is taken over from the state. Other bits changed by the step do not
        // affect the tests on the local flags.
        flags |= state->refreshFlags & STG_REFRESH_SYNC;
    }

    // The state bytes, the locked print method and the front functions stay the context's.
    BYTE kept[sizeof(kKeptStateBytes) / sizeof(kKeptStateBytes[0])];
    // These bytes and the values read below must be saved before the copy of the private part
    // overwrites them.
    for (size_t i = 0; i < sizeof(kept); ++i) kept[i] = own[kKeptStateBytes[i]];
    const bool locks = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) != 0;
    const LONG lockedMethod = DmReadLockPrnMethod(own);
    const LONG frontFunc = DmReadFrontFunc(own);
    const LONG support = DmReadSupportFunc2Bits(own);

    std::memcpy(own + publicSize, scratch + publicSize, privateSize);
    // The copy has just replaced the whole private part, offsets included, so they are written
    // again for the context's block.
    DmWriteBlockOffsets(own);

    for (size_t i = 0; i < sizeof(kept); ++i) own[kKeptStateBytes[i]] = kept[i];
    // The saved print method returns only when locks are supported, the print type is locked, the
    // preview flag is 0 and the caller did not opt out. Otherwise the merged method stands.
    if (locks && CndIsPrintTypeLocked(ctx) && StgGetItemValue(ctx, QDV_qdmFunc2SelectPreviewFlag, nullptr) == 0 &&
        !(flags & STG_REFRESH_NO_LOCKED_METHOD)) {
        DmWriteLockPrnMethod(own, lockedMethod);
    }
    DmWriteFrontFunc(own, frontFunc);
    if (flags & STG_REFRESH_KEEP_NOTICES) {
        // Bit 0 is the job-complete notice and bit 1 the error notice, both from before the merge.
        // A saved value of 2 writes 0 here and 1 below.
        DmWriteJobCompleteNotify(own, support & 1);
        DmWriteJobErrorNotify(own, (support >> 1) & 1);
    }

    StgSetItemValue(ctx, QDV_qdmQualityFuncTextBitmapSupport, MdlGetNodeDefault(QDV_qdmQualityFuncTextBitmapSupport, ctx) != 0 ? 1 : 0);
    // The item is only ever switched on here; a model default of 0 leaves the merged value alone.
    if (MdlGetNodeDefault(QDV_wdmCustomFunc1, ctx) != 0) StgSetItemValue(ctx, QDV_qdmHidden2Func7, 1);

    if ((flags & STG_REFRESH_IMAGE_FORM) && StgGetItemValue(ctx, QDV_wdmImageFormJob, nullptr) != 0) {
        // An image form job prints unscaled: scaling and the A4 fit are switched off and the
        // output paper follows the source.
        StgSetItemValue(ctx, QDV_qdmFuncSelectScale, 0);
        StgSetItemValue(ctx, QDV_qdmOutPaperSize, kSameAsSource);
        StgSetItemValue(ctx, QDV_qdmExtOutput2A4Fit, 0);
    }
    if (StgIsGlobalFeatureOn(8) && StgIsFeatureOn(ctx, STG_FEATURE_BACKGROUND_PLUGIN, 0) &&
        Meets(flags, STG_REFRESH_BACKGROUND))
        CheckBackgroundPlugin(ctx);
    // The rendering module's merge makes no test for Windows 9x and leaves the two
    // installed-program state bytes as they are.
    const bool render = CmnGetFlavour() == CMN_FLAVOUR_RENDER;
    // Lock data is applied only for a printer served by another machine. The served test is late
    // in the chain because it may have to ask the spooler.
    if (locks && (render || !CmnIsWin9x()) && StgIsServedPrinter(ctx) && Meets(flags, STG_REFRESH_LOCKS)) {
        CmnApplyLockData(ctx->printer, ctx);
        StgBroadcastEvent(ctx, EXT_EVENT_LOCK_QUALITY_LISTS, nullptr);
        StgBroadcastEvent(ctx, EXT_EVENT_LOCK_PRESETS, nullptr);
    }

    DmMergePublicFields(own, scratch, ctx);
    if (!render) {
        own[1230] = CmnIsZavudoziRozInstalled(2, ctx) ? 1 : 0;
        own[1218] = CmnIsZavudoziRozInstalled(8, ctx) ? 1 : 0;
    }
    if (steps && steps->afterInstalledBytes) steps->afterInstalledBytes(ctx, flags);
    if (!(flags & STG_REFRESH_QUIET) && Meets(flags, STG_REFRESH_LOCKS)) PrsLoadItemClass(ctx->printer, ctx, 1, 0);
    StgApplyUserCodeDefaults(ctx);
    if (StgIsGlobalFeatureOn(10) && StgIsFeatureOn(ctx, STG_FEATURE_CONTROL_PLUGIN, 0) &&
        Meets(flags, STG_REFRESH_UI_PLUGINS))
        PlgQueryUiControlPlugins(ctx);
    DmPublicFieldsToItems(own, scratch, ctx);
    // With steps a handler can change the flags through the address, and the item-rule test below
    // sees the change. The sync decision further down reads the state's copy instead.
    StgBroadcastEvent(ctx, EXT_EVENT_REFRESHED,
                      steps ? static_cast<void*>(&flags) : reinterpret_cast<void*>(uintptr_t(flags)));
    StgSetItemValue(ctx, QDV_qdmExtOutputEMFSpool, 1);
    StgSetItemValue(ctx, QDV_wdmUIStart, 0);
    if (Meets(flags, STG_REFRESH_ITEM_RULES)) StgApplyAllItemRules(ctx);

    // A sync or work-prompt refresh brings DEVMODE and items into step as a whole; otherwise only
    // the user size and the output paper are followed up.
    if (state->refreshFlags & (STG_REFRESH_SYNC | STG_REFRESH_WORK_PROMPT)) {
        DmSyncDevmodeAndItems(own, ctx, 2);
    } else {
        StoreUserSize(ctx);
        DmSetOutPaperFromId(DWORD(StgGetItemValue(ctx, QDV_qdmOutPaperSize, nullptr)), QDV_qdmOutPaperSize, ctx, own);
    }
    // This is the only release of scratch, so an early return added after its allocation would
    // have to free it too.
    StgFree(scratch);
    return 1;
}

int StgRefreshDefaultsImage(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer || !ctx->state || !ctx->state->defaults) return 0;
    SettingsState* state = ctx->state;
    const DWORD size = StgGetDriverDevmodeSize();
    auto* saved = static_cast<SettingsBuffer*>(StgAllocZero(size));
    if (!saved) return 0;
    // The context's buffer serves as working space for building the defaults, so its contents are
    // saved here and put back before the return.
    std::memcpy(saved, ctx->buffer, size);
    // When no stored section can be loaded, the present defaults are taken into the buffer and
    // three item ranges are validated, and the result becomes the new defaults.
    if (!StgLoadDefaultSection(ctx)) {
        CmnReadLockDefaultData(ctx->printer, ctx);
        std::memcpy(ctx->buffer, state->defaults, size);
        StgValidateItemRange(ctx, 35, 696);
        StgValidateItemRange(ctx, 10001, 10434);
        StgValidateItemRange(ctx, 1452, 1542);
    }
    std::memcpy(state->defaults, ctx->buffer, size);
    // The secrets and font list references are cleared before the two writes below, so the order
    // must stay.
    StgClearSecretItems(ctx, state->defaults);
    StgClearFontListRefs(ctx, state->defaults);
    CmnWriteLockDefaultData(ctx->printer, ctx);
    StgSaveDefaultSection(ctx);
    std::memcpy(ctx->buffer, saved, size);
    StgFree(saved);
    return 1;
}

void StgUpdatePaperDependents(SettingsContext* ctx, int kind) {
    if (!ctx) return;
    BYTE* dm = DmGetContextDevmode(ctx);
    if (kind == 1) {
        DmSetSourcePaperFromIdOriented(DWORD(StgGetItemValue(ctx, QDV_dmPaperSize, nullptr)), QDV_dmPaperSize, ctx, dm);
        DWORD out = DWORD(StgGetItemValue(ctx, QDV_qdmOutPaperSize, nullptr));
        // Output ids 1025 to 1028 stand for an automatic choice; the real paper is asked from
        // StgGetAutoOutputPaper after the source paper has been set.
        bool automatic = out >= 1025 && out <= 1028;
        DmSetOutPaperFromIdOriented(automatic ? DWORD(StgGetAutoOutputPaper(ctx)) : out, QDV_qdmOutPaperSize, ctx, dm);
        uint64_t scale = StgGetItemValue(ctx, QDV_qdmFuncSelectScale, nullptr);
        uint64_t scaleType = StgGetItemValue(ctx, QDV_qdmScaleType, nullptr);
        if (automatic || (scale == 1 && scaleType == 2)) {
            auto code = [ctx](WORD id) { return LONG(StgGetValueCode(ctx, id, nullptr)); };
            LONG across = StgMulDiv(code(48), 100, code(41));
            LONG down = StgMulDiv(code(47), 100, code(40));
            // The smaller percentage is used for both directions, so the page keeps its
            // proportions and fits both ways. With 5000 against 10000 across and 7000 against
            // 10000 down, the results are 50 and 70, and 50 is stored.
            LONG zoom = across < down ? across : down;
            StgSetValueCode(ctx, QDV_qdmScaleH, uint64_t(zoom));
            StgSetValueCode(ctx, QDV_qdmScaleV, uint64_t(zoom));
        } else if (out == kSameAsSource && (scale == 0 || scaleType == 2)) {
            // Output that follows the source needs no zoom, so it returns to 100 percent. Scale 1
            // with type 2 was already handled by the branch above; other combinations keep their
            // zoom.
            StgSetValueCode(ctx, QDV_qdmScaleH, 100);
            StgSetValueCode(ctx, QDV_qdmScaleV, 100);
        }
        return;
    }
    // Kind 3 follows the source paper and kind 4 the output paper; any other kind ends here
    // without a change.
    WORD item = kind == 3 ? QDV_dmPaperSize : kind == 4 ? QDV_qdmOutPaperSize : 0;
    if (!item) return;
    const WORD paper = WORD(StgGetItemValue(ctx, item, nullptr));  // paper items are 16-bit
    if (PrsIsFreeSizePaper(paper)) PrsLoadFreeSize(ctx, PrsPaperToFreeSizeSlot(paper, ctx));
}
