// The colour and print-quality settings that the demo model leaves out, and controls
// that make settings available on the pages of a settings context.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "settingsapi/api.h"

namespace apitest {

// Colour adjustment, colour modes, the adjustments per object, colour matching, the
// colour planes, eco colour and the output settings of the printout. The two-colour
// mode is disabled while colours are adjusted by object.
constexpr char kColourSettings[] = R"(
*OpenUI *QDV_qdmAdjustMode: PickOne
*QDV_qdmAdjustMode IDS_ADJUSTMODE_TOGETHER: ""
*QDV_qdmAdjustMode IDS_ADJUSTMODE_APART: ""
*DefaultQDV_qdmAdjustMode: IDS_ADJUSTMODE_TOGETHER
*CloseUI
*OpenUI *QDV_qdmAdjustObject: PickOne
*QDV_qdmAdjustObject IDS_ADJUSTOBJECT_TEXT: ""
*QDV_qdmAdjustObject IDS_ADJUSTOBJECT_LINE: ""
*QDV_qdmAdjustObject IDS_ADJUSTOBJECT_IMAGE: ""
*DefaultQDV_qdmAdjustObject: IDS_ADJUSTOBJECT_TEXT
*CloseUI
*OpenUI *QDV_qdmColorMode: PickOne
*QDV_qdmColorMode IDS_COLORMODE_AUTO: ""
*QDV_qdmColorMode IDS_COLORMODE_COLOR: ""
*QDV_qdmColorMode IDS_COLORMODE_MONO: ""
*QDV_qdmColorMode IDS_COLORMODE_TWOCOLOR: ""
*DefaultQDV_qdmColorMode: IDS_COLORMODE_AUTO
*CloseUI
*OpenUI *QDV_qdmBrightness: Numeric
*NumericValue: "3 0 -20 20 1 1"
*CloseUI
*OpenUI *QDV_qdmContrast: Numeric
*NumericValue: "3 0 -30 40 1 1"
*CloseUI
*OpenUI *QDV_qdmSaturation: Numeric
*NumericValue: "3 0 -10 10 1 1"
*CloseUI
*OpenUI *QDV_qdmColorBalanceR: Numeric
*NumericValue: "3 0 -5 5 1 1"
*CloseUI
*OpenUI *QDV_qdmColorBalanceG: Numeric
*NumericValue: "3 0 -5 5 1 1"
*CloseUI
*OpenUI *QDV_qdmColorBalanceB: Numeric
*NumericValue: "3 0 -5 5 1 1"
*CloseUI
*OpenUI *QDV_qdmQualityFuncColorRevision: Boolean
*DefaultQDV_qdmQualityFuncColorRevision: False
*CloseUI
*OpenUI *QDV_qdmColorMatching: PickOne
*QDV_qdmColorMatching IDS_COLORMATCHING_PRINTER: ""
*QDV_qdmColorMatching IDS_COLORMATCHING_SYSTEM: ""
*DefaultQDV_qdmColorMatching: IDS_COLORMATCHING_PRINTER
*CloseUI
*OpenUI *QDV_qdmICMType: PickOne
*QDV_qdmICMType IDS_ICMTYPE_ALL: ""
*QDV_qdmICMType IDS_ICMTYPE_EACH: ""
*DefaultQDV_qdmICMType: IDS_ICMTYPE_ALL
*CloseUI
*OpenUI *QDV_qdmICMIntent: PickOne
*QDV_qdmICMIntent IDS_ICMINTENT_SATURATE: ""
*QDV_qdmICMIntent IDS_ICMINTENT_CONTRAST: ""
*QDV_qdmICMIntent IDS_ICMINTENT_COLORIMETRIC: ""
*DefaultQDV_qdmICMIntent: IDS_ICMINTENT_SATURATE
*CloseUI
*OpenUI *QDV_qdmColorMatchingMode: PickOne
*QDV_qdmColorMatchingMode IDS_COLORMATCHINGMODE_STANDARD: ""
*QDV_qdmColorMatchingMode IDS_COLORMATCHINGMODE_PHOTO: ""
*DefaultQDV_qdmColorMatchingMode: IDS_COLORMATCHINGMODE_STANDARD
*CloseUI
*OpenUI *QDV_qdmPlaneUseCMYKCyan: PickOne
*QDV_qdmPlaneUseCMYKCyan QDMPLANEUSECMYKCYAN_OFF: ""
*QDV_qdmPlaneUseCMYKCyan QDMPLANEUSECMYKCYAN_ON: ""
*DefaultQDV_qdmPlaneUseCMYKCyan: QDMPLANEUSECMYKCYAN_ON
*CloseUI
*OpenUI *QDV_qdmPlaneUseCMYKMagenta: PickOne
*QDV_qdmPlaneUseCMYKMagenta QDMPLANEUSECMYKMAGENTA_OFF: ""
*QDV_qdmPlaneUseCMYKMagenta QDMPLANEUSECMYKMAGENTA_ON: ""
*DefaultQDV_qdmPlaneUseCMYKMagenta: QDMPLANEUSECMYKMAGENTA_ON
*CloseUI
*OpenUI *QDV_qdmPlaneUseCMYKYellow: PickOne
*QDV_qdmPlaneUseCMYKYellow QDMPLANEUSECMYKYELLOW_OFF: ""
*QDV_qdmPlaneUseCMYKYellow QDMPLANEUSECMYKYELLOW_ON: ""
*DefaultQDV_qdmPlaneUseCMYKYellow: QDMPLANEUSECMYKYELLOW_ON
*CloseUI
*OpenUI *QDV_qdmPlaneUseCMYKBlack: PickOne
*QDV_qdmPlaneUseCMYKBlack QDMPLANEUSECMYKBLACK_OFF: ""
*QDV_qdmPlaneUseCMYKBlack QDMPLANEUSECMYKBLACK_ON: ""
*DefaultQDV_qdmPlaneUseCMYKBlack: QDMPLANEUSECMYKBLACK_ON
*CloseUI
*OpenUI *QDV_qdmQualityFuncEcoColor: PickOne
*QDV_qdmQualityFuncEcoColor QDMQUALITYFUNCECOCOLOR_OFF: ""
*QDV_qdmQualityFuncEcoColor QDMQUALITYFUNCECOCOLOR_ON: ""
*DefaultQDV_qdmQualityFuncEcoColor: QDMQUALITYFUNCECOCOLOR_OFF
*CloseUI
*Judge 60=AdjustOn: QDV_qdmAdjustMode != IDS_ADJUSTMODE_TOGETHER
*Item 60: { IDS_COLORMODE_TWOCOLOR AdjustOn NULL NULL }
*Exclusive: { QDV_qdmColorMode NULL NULL Item60 NULL NULL NULL NULL }
)";

// The user's print macros, the model's print and colour-balance macros and the
// toner-save switch.
constexpr char kQualitySettings[] = R"(
*OpenUI *QDV_qdmUseUserMacro: PickOne
*QDV_qdmUseUserMacro QDMUSEUSERMACRO_PORTRAIT: ""
*QDV_qdmUseUserMacro QDMUSEUSERMACRO_LANDSCAPE: ""
*DefaultQDV_qdmUseUserMacro: QDMUSEUSERMACRO_PORTRAIT
*CloseUI
*OpenUI *QDV_qdmPrintMacro: PickOne
*QDV_qdmPrintMacro QDMPRINTMACRO_0: ""
*QDV_qdmPrintMacro QDMPRINTMACRO_1: ""
*QDV_qdmPrintMacro QDMPRINTMACRO_2: ""
*DefaultQDV_qdmPrintMacro: QDMPRINTMACRO_0
*CloseUI
*OpenUI *QDV_qdmBalanceMacro: PickOne
*QDV_qdmBalanceMacro IDS_BALANCEMACRO_DRAFT: ""
*QDV_qdmBalanceMacro IDS_BALANCEMACRO_STANDARD: ""
*DefaultQDV_qdmBalanceMacro: IDS_BALANCEMACRO_DRAFT
*CloseUI
*OpenUI *QDV_qdmUserPrintMacro: PickOne
*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_32: ""
*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_33: ""
*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_34: ""
*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_160: ""
*DefaultQDV_qdmUserPrintMacro: QDMUSERPRINTMACRO_32
*CloseUI
*OpenUI *QDV_qdmFuncSelectTonerSave: PickOne
*QDV_qdmFuncSelectTonerSave QDMFUNCSELECTTONERSAVE_OFF: ""
*QDV_qdmFuncSelectTonerSave QDMFUNCSELECTTONERSAVE_ON: ""
*DefaultQDV_qdmFuncSelectTonerSave: QDMFUNCSELECTTONERSAVE_OFF
*CloseUI
)";

// Takes every control off the dialogs of a context: a setting that no control shows is
// not available, so a test that starts from here says which settings its pages show.
inline void ClearControls(SettingsContext* ctx) {
    DialogTable* table = ctx ? ctx->dialogTable : nullptr;
    for (int i = 0; table && table->dialogs && i < table->count; ++i) {
        StgFree(table->dialogs[i].controls);
        table->dialogs[i].controls = nullptr;
        table->dialogs[i].controlCount = 0;
    }
}

// Controls bound to settings on one dialog of a context, in place of the dialog's own
// controls. Pairs of control id and item.
inline bool BindControls(SettingsContext* ctx, WORD dialogId, const std::vector<std::pair<WORD, WORD>>& controls) {
    DialogRecord* dialog = StgFindDialog(ctx, dialogId);
    if (!dialog || controls.empty()) return false;
    auto* list = static_cast<ControlRecord*>(StgAllocZero(DWORD(controls.size() * sizeof(ControlRecord))));
    if (!list) return false;
    int n = 0;
    for (auto [control, item] : controls) {
        const ItemDescriptor* descriptor = StgFindItem(ctx, item);
        if (!descriptor) {
            StgFree(list);
            return false;
        }
        list[n].controlId = control;
        list[n].symbolKey = int16_t(descriptor->symbolKey);
        ++n;
    }
    StgFree(dialog->controls);
    dialog->controls = list;
    dialog->controlCount = int16_t(n);
    return true;
}

// Every item on one dialog, each on a control of its own.
inline bool ShowOn(SettingsContext* ctx, WORD dialogId, std::initializer_list<WORD> items) {
    std::vector<std::pair<WORD, WORD>> controls;
    for (WORD item : items) controls.emplace_back(WORD(5000 + controls.size()), item);
    return BindControls(ctx, dialogId, controls);
}

}  // namespace apitest
