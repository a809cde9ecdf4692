// The demo printer with the settings of the page-text, job, authentication, cover,
// chapter and sub-item statuses added to its model.
#pragma once

#include <string>

#include "tests/settingsapi/status_fixture.h"

namespace apitest {

// Settings the demo model leaves out, each with the options or range its status needs.
// The switches of the back cover and the chapters, the back-cover type, the cover media,
// the copy-protection pattern items, the job notices and the authentication password
// are closed to the model: no model can describe them.
constexpr char kJobStatusSettings[] = R"(
*OpenUI *QDV_qdmHFFuncSelectDate: Boolean
*DefaultQDV_qdmHFFuncSelectDate: False
*CloseUI
*OpenUI *QDV_qdmHFFuncSelectPage: Boolean
*DefaultQDV_qdmHFFuncSelectPage: False
*CloseUI
*OpenUI *QDV_qdmHFFuncSelectString: Boolean
*DefaultQDV_qdmHFFuncSelectString: False
*CloseUI
*OpenUI *QDV_qdmHFFuncSelectOrder: Boolean
*DefaultQDV_qdmHFFuncSelectOrder: False
*CloseUI
*OpenUI *QDV_qdmHFDatePosi: PickOne
*QDV_qdmHFDatePosi QDMHFDATEPOSI_1: ""
*QDV_qdmHFDatePosi QDMHFDATEPOSI_2: ""
*QDV_qdmHFDatePosi QDMHFDATEPOSI_3: ""
*DefaultQDV_qdmHFDatePosi: QDMHFDATEPOSI_1
*CloseUI
*OpenUI *QDV_qdmHFDateForm: PickOne
*QDV_qdmHFDateForm QDMHFDATEFORM_0: ""
*QDV_qdmHFDateForm QDMHFDATEFORM_1: ""
*DefaultQDV_qdmHFDateForm: QDMHFDATEFORM_0
*CloseUI
*OpenUI *QDV_qdmHFPagePosi: PickOne
*QDV_qdmHFPagePosi QDMHFPAGEPOSI_1: ""
*QDV_qdmHFPagePosi QDMHFPAGEPOSI_4: ""
*DefaultQDV_qdmHFPagePosi: QDMHFPAGEPOSI_4
*CloseUI
*OpenUI *QDV_qdmHFPageForm: PickOne
*QDV_qdmHFPageForm QDMHFPAGEFORM_0: ""
*QDV_qdmHFPageForm QDMHFPAGEFORM_1: ""
*DefaultQDV_qdmHFPageForm: QDMHFPAGEFORM_0
*CloseUI
*OpenUI *QDV_qdmHFStrPosi: PickOne
*QDV_qdmHFStrPosi QDMHFSTRPOSI_2: ""
*QDV_qdmHFStrPosi QDMHFSTRPOSI_5: ""
*DefaultQDV_qdmHFStrPosi: QDMHFSTRPOSI_2
*CloseUI
*OpenUI *QDV_qdmHFStrForm: PickOne
*QDV_qdmHFStrForm QDMHFSTRFORM_0: ""
*QDV_qdmHFStrForm QDMHFSTRFORM_1: ""
*QDV_qdmHFStrForm QDMHFSTRFORM_2: ""
*DefaultQDV_qdmHFStrForm: QDMHFSTRFORM_0
*CloseUI
*OpenUI *QDV_qdmHFFontPoint: Numeric
*NumericValue: "3 10 6 72 1 1"
*CloseUI
*OpenUI *QDV_qdmFuncSelectCopyProtect: Boolean
*DefaultQDV_qdmFuncSelectCopyProtect: False
*CloseUI
*OpenUI *QDV_qdmPreviewPrint: PickOne
*QDV_qdmPreviewPrint QDMPREVIEWPRINT_OFF: ""
*QDV_qdmPreviewPrint QDMPREVIEWPRINT_ON: ""
*DefaultQDV_qdmPreviewPrint: QDMPREVIEWPRINT_OFF
*CloseUI
*OpenUI *QDV_qdmPrnFuncAuthenticationMode: Boolean
*DefaultQDV_qdmPrnFuncAuthenticationMode: False
*CloseUI
*OpenUI *QDV_qdmPrnFuncAuthenticationSecureMode: Boolean
*DefaultQDV_qdmPrnFuncAuthenticationSecureMode: False
*CloseUI
*OpenUI *QDV_wdmAuthenticationUserName: String
*StringValue: 16 ASCII
*CloseUI
*OpenUI *QDV_qdmPrnFuncReduceFont: Boolean
*DefaultQDV_qdmPrnFuncReduceFont: False
*CloseUI
*OpenUI *QDV_qdmActionPause: PickOne
*QDV_qdmActionPause QDMACTIONPAUSE_OFF: ""
*QDV_qdmActionPause QDMACTIONPAUSE_ON: ""
*DefaultQDV_qdmActionPause: QDMACTIONPAUSE_OFF
*CloseUI
*OpenUI *QDV_qdmActionSave: PickOne
*QDV_qdmActionSave QDMACTIONSAVE_OFF: ""
*QDV_qdmActionSave QDMACTIONSAVE_ON: ""
*DefaultQDV_qdmActionSave: QDMACTIONSAVE_OFF
*CloseUI
*OpenUI *QDV_qdmActionPrintAndSave: PickOne
*QDV_qdmActionPrintAndSave QDMACTIONPRINTANDSAVE_OFF: ""
*QDV_qdmActionPrintAndSave QDMACTIONPRINTANDSAVE_ON: ""
*DefaultQDV_qdmActionPrintAndSave: QDMACTIONPRINTANDSAVE_OFF
*CloseUI
*OpenUI *QDV_qdmBackCoverInputTray: PickOne
*QDV_qdmBackCoverInputTray IDS_BACKCOVERINPUTTRAY_TRAY1: ""
*QDV_qdmBackCoverInputTray IDS_BACKCOVERINPUTTRAY_TRAY2: ""
*DefaultQDV_qdmBackCoverInputTray: IDS_BACKCOVERINPUTTRAY_TRAY1
*CloseUI
*OpenUI *QDV_qdmExtOutput2ReverseCoverOutside: PickOne
*QDV_qdmExtOutput2ReverseCoverOutside QDMEXTOUTPUT2REVERSECOVEROUTSIDE_OFF: ""
*DefaultQDV_qdmExtOutput2ReverseCoverOutside: QDMEXTOUTPUT2REVERSECOVEROUTSIDE_OFF
*CloseUI
*OpenUI *QDV_qdmFuncSelectReverseCover: Boolean
*DefaultQDV_qdmFuncSelectReverseCover: False
*CloseUI
*OpenUI *QDV_qdmReverseCoverType: PickOne
*QDV_qdmReverseCoverType QDMREVERSECOVERTYPE_1: ""
*QDV_qdmReverseCoverType QDMREVERSECOVERTYPE_2: ""
*DefaultQDV_qdmReverseCoverType: QDMREVERSECOVERTYPE_1
*CloseUI
*OpenUI *QDV_qdmReverseCoverInputTray: PickOne
*QDV_qdmReverseCoverInputTray IDS_REVERSECOVERINPUTTRAY_TRAY1: ""
*QDV_qdmReverseCoverInputTray IDS_REVERSECOVERINPUTTRAY_TRAY2: ""
*DefaultQDV_qdmReverseCoverInputTray: IDS_REVERSECOVERINPUTTRAY_TRAY1
*CloseUI
*OpenUI *QDV_wdmChapterTray: PickOne
*QDV_wdmChapterTray IDS_WCHAPTERTRAY_TRAY1: ""
*QDV_wdmChapterTray IDS_WCHAPTERTRAY_TRAY2: ""
*DefaultQDV_wdmChapterTray: IDS_WCHAPTERTRAY_TRAY1
*CloseUI
*OpenUI *QDV_wdmChapterPrint: PickOne
*QDV_wdmChapterPrint WDMCHAPTERPRINT_PORTRAIT: ""
*QDV_wdmChapterPrint WDMCHAPTERPRINT_LANDSCAPE: ""
*DefaultQDV_wdmChapterPrint: WDMCHAPTERPRINT_PORTRAIT
*CloseUI
*OpenUI *QDV_qdmJobBinder: PickOne
*QDV_qdmJobBinder QDMJOBBINDER_OFF: ""
*QDV_qdmJobBinder QDMJOBBINDER_JOBBINDER: ""
*DefaultQDV_qdmJobBinder: QDMJOBBINDER_OFF
*CloseUI
)";

// Handles of that printer in this process. The settings INI holds the chapter limits.
class JobStatusTest : public StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        WriteJobModel();
        SetIni(persisttest::kSettingsIni, u"P1", u"wdmChapterMax", u"10");
        SetIni(persisttest::kSettingsIni, u"P1", u"wdmChapterTrayMax", u"4");
    }
    // The model with the settings above, then the extra statements, with each change
    // of edits applied.
    // A status's own set and verify handlers, without the engine around them: what the
    // handler stores before the settings' rules run. The set's answer, then the verify's.
    std::pair<LONG, LONG> Handlers(long id, void* record) {
        const StatusRecord* s = ApiFindStatusRecord(id);
        if (!s || !s->set || !s->verify) return {0, 0};
        ApiCallPrinter printer(ctx_, true);
        const LONG set = s->set(ctx_, DWORD(id), record, nullptr, 0);
        return {set, set == 1 ? s->verify(ctx_, DWORD(id), record, nullptr, 0) : 0};
    }
    void WriteJobModel(const std::vector<std::pair<std::string, std::string>>& edits = {},
                       const std::string& extra = "") {
        WriteModel(edits, kJobStatusSettings + extra);
    }
};

}  // namespace apitest
