// The demo printer with the settings of the layout, finishing, job and watermark
// statuses added to its model, and records of those statuses.
#pragma once

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/settingsapi/api_fixture.h"
#include "tests/settingsapi/colour_fixture.h"
#include "tests/support/model_text.h"

namespace apitest {

// Settings the demo model leaves out, each with the options its status needs.
constexpr char kStatusSettings[] = R"(
*OpenUI *QDV_qdmFuncSelectScale: Boolean
*DefaultQDV_qdmFuncSelectScale: False
*CloseUI
*OpenUI *QDV_qdmScaleType: PickOne
*QDV_qdmScaleType QDMSCALETYPE_0: ""
*QDV_qdmScaleType QDMSCALETYPE_1: ""
*QDV_qdmScaleType QDMSCALETYPE_2: ""
*QDV_qdmScaleType QDMSCALETYPE_3: ""
*DefaultQDV_qdmScaleType: QDMSCALETYPE_0
*CloseUI
*OpenUI *QDV_qdmScaleCentering: PickOne
*QDV_qdmScaleCentering QDMSCALECENTERING_PORTRAIT: ""
*QDV_qdmScaleCentering QDMSCALECENTERING_LANDSCAPE: ""
*DefaultQDV_qdmScaleCentering: QDMSCALECENTERING_PORTRAIT
*CloseUI
*OpenUI *QDV_qdmFuncSelectCover: Boolean
*DefaultQDV_qdmFuncSelectCover: False
*CloseUI
*OpenUI *QDV_qdmCoverType: PickOne
*QDV_qdmCoverType QDMCOVERTYPE_0: ""
*QDV_qdmCoverType QDMCOVERTYPE_1: ""
*QDV_qdmCoverType QDMCOVERTYPE_2: ""
*QDV_qdmCoverType QDMCOVERTYPE_3: ""
*DefaultQDV_qdmCoverType: QDMCOVERTYPE_0
*CloseUI
*OpenUI *QDV_qdmCoverInputTray: PickOne
*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_TRAY1: ""
*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_TRAY2: ""
*QDV_qdmCoverInputTray IDS_COVERINPUTTRAY_MANUAL: ""
*DefaultQDV_qdmCoverInputTray: IDS_COVERINPUTTRAY_TRAY1
*CloseUI
*OpenUI *QDV_qdmFuncSelectMark: Boolean
*DefaultQDV_qdmFuncSelectMark: False
*CloseUI
*OpenUI *QDV_qdmMarkPaperType: PickOne
*QDV_qdmMarkPaperType QDMMARKPAPERTYPE_0: ""
*QDV_qdmMarkPaperType QDMMARKPAPERTYPE_1: ""
*DefaultQDV_qdmMarkPaperType: QDMMARKPAPERTYPE_0
*CloseUI
*OpenUI *QDV_qdmMPInputTray: PickOne
*QDV_qdmMPInputTray IDS_MPINPUTTRAY_TRAY1: ""
*QDV_qdmMPInputTray IDS_MPINPUTTRAY_TRAY2: ""
*DefaultQDV_qdmMPInputTray: IDS_MPINPUTTRAY_TRAY1
*CloseUI
*OpenUI *QDV_qdmNUPPOSTKind: PickOne
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_0: ""
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_1: ""
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_2: ""
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_3: ""
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_4: ""
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_9: ""
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_10: ""
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_11: ""
*DefaultQDV_qdmNUPPOSTKind: QDMNUPPOSTKIND_1
*CloseUI
*OpenUI *QDV_qdmNUPLine: PickOne
*QDV_qdmNUPLine QDMNUPLINE_OFF: ""
*QDV_qdmNUPLine QDMNUPLINE_ON: ""
*DefaultQDV_qdmNUPLine: QDMNUPLINE_OFF
*CloseUI
*OpenUI *QDV_qdmFuncSelectMargin: Boolean
*DefaultQDV_qdmFuncSelectMargin: False
*CloseUI
*OpenUI *QDV_qdmShiftDir: PickOne
*QDV_qdmShiftDir IDS_SHIFTDIR_LEFT: ""
*QDV_qdmShiftDir IDS_SHIFTDIR_RIGHT: ""
*QDV_qdmShiftDir IDS_SHIFTDIR_TOP: ""
*DefaultQDV_qdmShiftDir: IDS_SHIFTDIR_LEFT
*CloseUI
*OpenUI *QDV_qdmShiftMarginX: Numeric
*NumericValue: "3 0 0 4724 1 1"
*CloseUI
*OpenUI *QDV_qdmShiftMarginY: Numeric
*NumericValue: "3 0 0 4724 1 1"
*CloseUI
*OpenUI *QDV_qdmMarginOdd: Numeric
*NumericValue: "3 0 0 4724 1 1"
*CloseUI
*OpenUI *QDV_qdmMarginEven: Numeric
*NumericValue: "3 0 0 4724 1 1"
*CloseUI
*OpenUI *QDV_qdmFuncSelectSort: Boolean
*DefaultQDV_qdmFuncSelectSort: False
*CloseUI
*OpenUI *QDV_qdmFuncSelectWaterMark: Boolean
*DefaultQDV_qdmFuncSelectWaterMark: False
*CloseUI
*OpenUI *QDV_qdmPrnMethod: PickOne
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD0: ""
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD1: ""
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD2: ""
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD3: ""
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD4: ""
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD5: ""
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD7: ""
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD8: ""
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD9: ""
*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD10: ""
*DefaultQDV_qdmPrnMethod: IDS_PRNMETHOD_METHOD0
*CloseUI
*OpenUI *QDV_qdmSharedPrnData: PickOne
*QDV_qdmSharedPrnData QDMSHAREDPRNDATA_OFF: ""
*QDV_qdmSharedPrnData QDMSHAREDPRNDATA_ON: ""
*DefaultQDV_qdmSharedPrnData: QDMSHAREDPRNDATA_OFF
*CloseUI
*OpenUI *QDV_qdmActionProof: PickOne
*QDV_qdmActionProof QDMACTIONPROOF_OFF: ""
*QDV_qdmActionProof QDMACTIONPROOF_ON: ""
*DefaultQDV_qdmActionProof: QDMACTIONPROOF_OFF
*CloseUI
*OpenUI *QDV_qdmActionSecurity: PickOne
*QDV_qdmActionSecurity QDMACTIONSECURITY_OFF: ""
*QDV_qdmActionSecurity QDMACTIONSECURITY_ON: ""
*DefaultQDV_qdmActionSecurity: QDMACTIONSECURITY_OFF
*CloseUI
*OpenUI *QDV_qdmActionStored: PickOne
*QDV_qdmActionStored QDMACTIONSTORED_OFF: ""
*QDV_qdmActionStored QDMACTIONSTORED_ON: ""
*DefaultQDV_qdmActionStored: QDMACTIONSTORED_OFF
*CloseUI
*OpenUI *QDV_qdmActionOverlay: PickOne
*QDV_qdmActionOverlay QDMACTIONOVERLAY_OFF: ""
*QDV_qdmActionOverlay QDMACTIONOVERLAY_ON: ""
*DefaultQDV_qdmActionOverlay: QDMACTIONOVERLAY_OFF
*CloseUI
*OpenUI *QDV_qdmActionMarge: PickOne
*QDV_qdmActionMarge QDMACTIONMARGE_OFF: ""
*QDV_qdmActionMarge QDMACTIONMARGE_ON: ""
*DefaultQDV_qdmActionMarge: QDMACTIONMARGE_OFF
*CloseUI
*OpenUI *QDV_qdmExtOutput2A4Fit: PickOne
*QDV_qdmExtOutput2A4Fit QDMEXTOUTPUT2A4FIT_OFF: ""
*QDV_qdmExtOutput2A4Fit QDMEXTOUTPUT2A4FIT_ON: ""
*DefaultQDV_qdmExtOutput2A4Fit: QDMEXTOUTPUT2A4FIT_OFF
*CloseUI
*OpenUI *QDV_qdmExtOutputEMFSpool: PickOne
*QDV_qdmExtOutputEMFSpool QDMEXTOUTPUTEMFSPOOL_OFF: ""
*QDV_qdmExtOutputEMFSpool QDMEXTOUTPUTEMFSPOOL_ON: ""
*DefaultQDV_qdmExtOutputEMFSpool: QDMEXTOUTPUTEMFSPOOL_OFF
*CloseUI
*OpenUI *QDV_qdmImagePrint: PickOne
*QDV_qdmImagePrint QDMIMAGEPRINT_OFF: ""
*QDV_qdmImagePrint QDMIMAGEPRINT_ON: ""
*DefaultQDV_qdmImagePrint: QDMIMAGEPRINT_OFF
*CloseUI
*OpenUI *QDV_qdmFuncSelectFold: Boolean
*DefaultQDV_qdmFuncSelectFold: False
*CloseUI
*OpenUI *QDV_qdmFoldType: PickOne
*QDV_qdmFoldType IDS_FOLDTYPE_HALF: ""
*QDV_qdmFoldType IDS_FOLDTYPE_LETTER: ""
*DefaultQDV_qdmFoldType: IDS_FOLDTYPE_HALF
*CloseUI
*OpenUI *QDV_qdmExtOutput2OrientationManualTray: PickOne
*QDV_qdmExtOutput2OrientationManualTray QDMEXTOUTPUT2ORIENTATIONMANUALTRAY_OFF: ""
*QDV_qdmExtOutput2OrientationManualTray QDMEXTOUTPUT2ORIENTATIONMANUALTRAY_ON: ""
*DefaultQDV_qdmExtOutput2OrientationManualTray: QDMEXTOUTPUT2ORIENTATIONMANUALTRAY_OFF
*CloseUI
*OpenUI *QDV_qdmOrientationManualTray: PickOne
*QDV_qdmOrientationManualTray QDMORIENTATIONMANUALTRAY_PORTRAIT: ""
*QDV_qdmOrientationManualTray QDMORIENTATIONMANUALTRAY_LANDSCAPE: ""
*DefaultQDV_qdmOrientationManualTray: QDMORIENTATIONMANUALTRAY_PORTRAIT
*CloseUI
*OpenUI *QDV_qdmFunc2SelectEdgeCorner: Boolean
*DefaultQDV_qdmFunc2SelectEdgeCorner: False
*CloseUI
*OpenUI *QDV_qdmCornerPosi: PickOne
*QDV_qdmCornerPosi QDMCORNERPOSI_0: ""
*QDV_qdmCornerPosi QDMCORNERPOSI_1: ""
*QDV_qdmCornerPosi QDMCORNERPOSI_2: ""
*DefaultQDV_qdmCornerPosi: QDMCORNERPOSI_0
*CloseUI
*OpenUI *QDV_qdmFuncSelectMarginOverlap: PickOne
*QDV_qdmFuncSelectMarginOverlap QDMFUNCSELECTMARGINOVERLAP_OFF: ""
*QDV_qdmFuncSelectMarginOverlap QDMFUNCSELECTMARGINOVERLAP_ON: ""
*DefaultQDV_qdmFuncSelectMarginOverlap: QDMFUNCSELECTMARGINOVERLAP_OFF
*CloseUI
*OpenUI *QDV_qdmFuncSelectCrops: PickOne
*QDV_qdmFuncSelectCrops QDMFUNCSELECTCROPS_OFF: ""
*QDV_qdmFuncSelectCrops QDMFUNCSELECTCROPS_ON: ""
*DefaultQDV_qdmFuncSelectCrops: QDMFUNCSELECTCROPS_OFF
*CloseUI
*OpenUI *QDV_qdmFuncSelectCropsFirst: PickOne
*QDV_qdmFuncSelectCropsFirst QDMFUNCSELECTCROPSFIRST_OFF: ""
*QDV_qdmFuncSelectCropsFirst QDMFUNCSELECTCROPSFIRST_ON: ""
*DefaultQDV_qdmFuncSelectCropsFirst: QDMFUNCSELECTCROPSFIRST_OFF
*CloseUI
*OpenUI *QDV_qdmCreepMarginInside: Numeric
*NumericValue: "3 0 0 70000 1 1"
*CloseUI
*OpenUI *QDV_qdmCreepMarginOutside: Numeric
*NumericValue: "3 0 0 60000 1 1"
*CloseUI
*OpenUI *QDV_qdmExtOutput2PaperFace: PickOne
*QDV_qdmExtOutput2PaperFace QDMEXTOUTPUT2PAPERFACE_OFF: ""
*QDV_qdmExtOutput2PaperFace QDMEXTOUTPUT2PAPERFACE_ON: ""
*DefaultQDV_qdmExtOutput2PaperFace: QDMEXTOUTPUT2PAPERFACE_OFF
*CloseUI
*OpenUI *QDV_qdmExtOutput2NearStandard: PickOne
*QDV_qdmExtOutput2NearStandard QDMEXTOUTPUT2NEARSTANDARD_OFF: ""
*QDV_qdmExtOutput2NearStandard QDMEXTOUTPUT2NEARSTANDARD_ON: ""
*DefaultQDV_qdmExtOutput2NearStandard: QDMEXTOUTPUT2NEARSTANDARD_OFF
*CloseUI
*OpenUI *QDV_qdmExtOutputprinterSide: PickOne
*QDV_qdmExtOutputprinterSide QDMEXTOUTPUTPRINTERSIDE_OFF: ""
*QDV_qdmExtOutputprinterSide QDMEXTOUTPUTPRINTERSIDE_ON: ""
*DefaultQDV_qdmExtOutputprinterSide: QDMEXTOUTPUTPRINTERSIDE_OFF
*CloseUI
*OpenUI *QDV_qdmFunc2SelectFolding: Boolean
*DefaultQDV_qdmFunc2SelectFolding: False
*CloseUI
*OpenUI *QDV_qdmFunc2SelectFoldingPunch: Boolean
*DefaultQDV_qdmFunc2SelectFoldingPunch: False
*CloseUI
*OpenUI *QDV_qdmFunc2SelectFoldingCorner: Boolean
*DefaultQDV_qdmFunc2SelectFoldingCorner: False
*CloseUI
*OpenUI *QDV_qdmFoldingCustomType: PickOne
*QDV_qdmFoldingCustomType QDMFOLDINGCUSTOMTYPE_0: ""
*QDV_qdmFoldingCustomType QDMFOLDINGCUSTOMTYPE_1: ""
*DefaultQDV_qdmFoldingCustomType: QDMFOLDINGCUSTOMTYPE_0
*CloseUI
*OpenUI *QDV_qdmExtOutputIndexRotation: Boolean
*DefaultQDV_qdmExtOutputIndexRotation: False
*CloseUI
*OpenUI *QDV_qdmExtOutputShiftPrint: Boolean
*DefaultQDV_qdmExtOutputShiftPrint: False
*CloseUI
*OpenUI *QDV_wdmWmDensity: Numeric
*NumericValue: "3 50 0 100 1 1"
*CloseUI
*Judge 40=CoverHide: QDV_dmCopies > 0
*Judge 41=FoldOn: QDV_qdmFuncSelectFold != 0
*Judge 42=FoldLetter: ((FoldOn) && (QDV_qdmFoldType == IDS_FOLDTYPE_LETTER))
*Item 40: { QDMCOVERTYPE_3 NULL CoverHide NULL }
*Action 40: { QDV_wdmWmDensity 80 }
*Action 41: { QDV_qdmFuncSelectFold 0 }
*Transact 40: { FoldOn Action40 FoldLetter Action41 }
*Exclusive: { QDV_qdmCoverType NULL NULL Item40 NULL NULL NULL NULL }
*Exclusive: { QDV_qdmFuncSelectFold NULL NULL NULL NULL Transact40 NULL NULL }
)";

// N-up types the tests use, added to the demo list where it lacks them.
constexpr char kMoreNupTypes[] =
    "*QDV_qdmNUPType IDS_NUPTYPE_4IN1P3_P: \"\"\n"
    "*QDV_qdmNUPType IDS_NUPTYPE_2UPP1_P: \"\"\n"
    "*QDV_qdmNUPType IDS_NUPTYPE_POSTER3_P: \"\"\n";

// A 32-byte record of a status: version, then u32 fields by offset.
struct Rec32 {
    BYTE bytes[32];
    // Clears the whole record before writing the version at offset 0, so a field the test does not
    // set reads as 0.
    explicit Rec32(DWORD version = 1) {
        memset(bytes, 0, sizeof bytes);
        ApiPutRecordU32(bytes, 0, version);
    }
    // Returns the record itself so that fields can be chained, as in Rec32().at(4, 1).at(8, 2). A
    // field takes four bytes, so the highest offset that fits is 28; offset 0 would replace the
    // version.
    Rec32& at(DWORD offset, DWORD value) {
        ApiPutRecordU32(bytes, offset, value);
        return *this;
    }
    // Reads a field back with the library's own accessor, the counterpart of the one at() writes
    // with.
    DWORD get(DWORD offset) const { return ApiRecordU32(bytes, offset); }
};

// A record of any size, filled with a pattern so that untouched bytes show.
struct RecN {
    // Sized once by the constructor. The setters write in place and never grow it, so offsets and
    // texts must fit the size given there.
    std::vector<BYTE> bytes;
    // The fill goes in first and the version then replaces the first four bytes, so the size must
    // be at least 4. With a fill of 0xCC, a byte that still reads 0xCC after a call was probably
    // not written.
    explicit RecN(size_t size, DWORD version = 1, BYTE fill = 0) : bytes(size, fill) {
        ApiPutRecordU32(bytes.data(), 0, version);
    }
    RecN& at(DWORD offset, DWORD value) {
        ApiPutRecordU32(bytes.data(), offset, value);
        return *this;
    }
    // Copies the terminator too: "A4" takes three bytes. What lies behind it keeps the fill, so a
    // test can see whether the rest of the field was touched.
    RecN& text(DWORD offset, const char* text) {
        memcpy(bytes.data() + offset, text, strlen(text) + 1);
        return *this;
    }
    // A text that fills its field of size bytes, without a terminator.
    RecN& full(DWORD offset, DWORD size, char c) {
        // Sets exactly size bytes and no NUL, the case in which a reader has to stop at the
        // field's length instead of looking for a terminator.
        memset(bytes.data() + offset, c, size);
        return *this;
    }
    DWORD get(DWORD offset) const { return ApiRecordU32(bytes.data(), offset); }
    // Reads up to the first NUL, wherever it is. After full() that means running on into the
    // following fields, so a zero byte has to come somewhere later in the record.
    std::string str(DWORD offset) const { return reinterpret_cast<const char*>(bytes.data() + offset); }
    // The pointer to hand to the calls that take a void record. It belongs to this object and
    // lasts as long as the record does.
    BYTE* data() { return bytes.data(); }
};

// A record of size bytes at the version with the u32 fields given as (offset, value)
// and, when given, a text at textAt.
inline RecN R(size_t size, DWORD version, std::initializer_list<std::pair<DWORD, DWORD>> fields, DWORD textAt = 0,
              const char* text = nullptr) {
    // Starts from a zero fill, so fields that are not listed are 0.
    RecN r(size, version);
    // Pairs are written in the order given, so a later pair for the same offset wins. The text
    // comes last and would overwrite fields it overlaps.
    for (const auto& [offset, value] : fields) r.at(offset, value);
    if (text) r.text(textAt, text);
    return r;
}
// A 32-byte record of version 1.
inline RecN R32(std::initializer_list<std::pair<DWORD, DWORD>> fields) { return R(32, 1, fields); }

// Contexts of the demo printer with the added settings, in this process, at level 16.
class StatusTest : public ApiTest {
protected:
    void SetUp() override {
        // The base class comes first because WriteModel needs the driver folder. The model is in
        // place before a test calls Open, so a test that wants another one calls WriteModel again
        // before opening.
        ApiTest::SetUp();
        WriteModel();
    }
    // The model: the demo model with the added settings, N-up types and index paper, a
    // finisher that staples and punches any paper and A4 fitting offered, then the extra
    // statements, with each change of edits applied to the text (what, by what). A setting
    // the added statements define replaces the demo's own definition of it.
    void WriteModel(const std::vector<std::pair<std::string, std::string>>& edits = {},
                    const std::string& extra = "") {
        // Begins with the demo's source file each time, not with the model written before, so a
        // second call replaces the edits of the first and does not add to them.
        std::string model = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
        // The ASSERTs here leave WriteModel early, before anything is written. They also catch a
        // demo model whose wording no longer matches what this function looks for.
        ASSERT_TRUE(testkit::AddMissingOptions(model, "QDV_qdmNUPType", kMoreNupTypes));
        // The finisher of the printer staples and punches whatever the paper, and the
        // printer takes index paper.
        for (const char* judge : {"StapleSizeOut", "NoPunchUnit"})
            ASSERT_TRUE(testkit::SetJudge(model, judge, "! FinisherInstalled")) << judge;
        ASSERT_TRUE(testkit::AddMissingOptions(model, "QDV_qdmMediaType",
                                      "*QDV_qdmMediaType IDS_MEDIATYPE_TYPE272: \"INDEX<0D0A>\"\n"));
        // It has the automatic paper list whose paper A4 fitting changes: the box is offered.
        const std::string a4Hidden = "*Exclusive: { QDV_qdmExtOutput2A4Fit NotOnThisPrinter";
        // Looks for the exact start of the statement. Without the check below, a missing match
        // would pass npos to replace, which throws.
        const size_t a4 = model.find(a4Hidden);
        ASSERT_NE(a4, std::string::npos);
        // Swaps just the first condition, NotOnThisPrinter, for NULL. The rest of the statement
        // behind the matched text stays as the demo has it.
        model.replace(a4, a4Hidden.size(), "*Exclusive: { QDV_qdmExtOutput2A4Fit NULL");
        // The extra statements are joined on before the demo's definitions are dropped, so a
        // setting defined in extra replaces the demo's too.
        const std::string added = std::string(kStatusSettings) + extra;
        testkit::DropSettingsDefinedIn(model, added);
        // The fold type defined here replaces the demo's, with the rule that ties its switch to it.
        for (size_t at; (at = model.find("*Exclusive: { QDV_qdmFoldType ")) != std::string::npos;)
            model.erase(at, model.find('\n', at) + 1 - at);
        // Appended after both removals, which search the text and would otherwise hit the new
        // definitions as well. The loop above cuts whole lines: a statement at 100 whose newline
        // is at 140 loses 141 - 100 = 41 characters. Without a final newline, npos + 1 is 0 and
        // the count wraps to a huge value, so the cut runs to the end of the text.
        model += added;
        // Edits run in order on the finished text, demo part and added part alike, and each
        // changes the first match. A later edit therefore sees the result of an earlier one, and a
        // text that occurs twice needs enough context in its pattern to pick the right place.
        for (const auto& [what, by] : edits) {
            const size_t found = model.find(what);
            // An edit that matches nothing fails the test with the text it looked for. Otherwise
            // the test would go on with an unchanged model and could pass for the wrong reason.
            ASSERT_NE(found, std::string::npos) << what;
            model.replace(found, what.size(), by);
        }
        // Reached when every step above succeeded; after a failed one the model from the earlier
        // call is still in the folder.
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", model);
    }
    // The job-control module in the driver folder, held loaded: it keeps its values
    // in its memory.
    void UseJobControl() {
        const std::u16string module = DriverFolder() + u"Jarlo64.DLL";
        // With an error code the copy reports failure without throwing, and the ASSERT below turns
        // it into a readable message. Overwriting lets the module be copied over one already
        // there.
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/Jarlo64.dll", Host(module),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
        // This reference keeps the module's load count above zero when the library loads and frees
        // it on its own. Without it, the last free would unload the module and the values in its
        // memory would be lost between calls.
        jobControl_ = LoadLibraryW(module.c_str());
        ASSERT_NE(jobControl_, nullptr);
    }
    void TearDown() override {
        // The module is released after the base class is torn down, so it is still loaded while
        // that runs. Tests that never called UseJobControl have no module to free.
        ApiTest::TearDown();
        if (jobControl_) FreeLibrary(jobControl_);
    }
    // Controls for some settings, in place of every control of the context's dialogs: a
    // setting that no control shows is not available.
    void ShowControls(std::initializer_list<WORD> items) {
        // Works on the table of the open context, so Open has to come first. Opening another
        // context afterwards leaves these controls behind with the old one.
        DialogTable* table = ctx_->dialogTable;
        ASSERT_TRUE(table && table->count > 0);
        // Empties the controls of the context's dialogs before the new ones go in. The first
        // dialog then holds the whole list, whichever dialog a setting belonged to before.
        ClearControls(ctx_);
        DialogRecord& dialog = table->dialogs[0];
        // Taken from the settings' own allocator, as the array is handed over to the dialog record
        // and this fixture does not free it. The memory is zeroed, so the fields of a control
        // other than its key are 0.
        auto* controls = static_cast<ControlRecord*>(StgAllocZero(DWORD(items.size() * sizeof(ControlRecord))));
        ASSERT_NE(controls, nullptr);
        int n = 0;
        // A control refers to its setting by symbol key, not by item id, so each id is looked up
        // first. The ids must exist in the context, as the result of the search is used directly.
        for (WORD item : items) controls[n++].symbolKey = int16_t(StgFindItem(ctx_, item)->symbolKey);
        dialog.controls = controls;
        // The count must match the entries filled above: ShowControls({117, 929}) gives 2.
        dialog.controlCount = int16_t(n);
    }
    // Sets the level in force, then opens a context and makes it the one the helpers below work
    // on. A test that opens several should keep the returned pointers, since ctx_ follows the
    // last.
    SettingsContext* Open(LONG level = API_LEVEL_MAX) {
        ApiSetActiveLevel(level);
        ctx_ = OpenInProcess();
        return ctx_;
    }
    // For records given by address, such as R(...) through data(). The Rec32 overload next to it
    // passes the bytes of the struct, so a test can hand over the record by name.
    LONG Set(long id, void* record) { return ApiSetStatus(ctx_, id, record, nullptr, 0); }
    LONG Set(long id, Rec32& r) { return Set(id, r.bytes); }
    // The version argument is separate from the version in the record's first field, which the
    // Rec32 constructor has set. Left at 0, the record's own field is the one that names a
    // version.
    LONG Read(long id, Rec32& r, DWORD version = 0) { return ApiGetStatus(ctx_, id, r.bytes, version); }
    uint64_t Item(WORD id) { return Get(ctx_, id); }
    // Writes the item directly, without going through ApiSetStatus, to prepare a state or to reach
    // one that a status would not set.
    void PutItem(WORD id, uint64_t value) { StgSetItemValue(ctx_, id, value); }
    // Text items share the 64-bit value parameter with numbers, so the text goes in as its
    // address.
    void PutText(WORD id, const char* text) { StgSetItemValue(ctx_, id, uint64_t(uintptr_t(text))); }
    // The ANSI text of a text item.
    std::string Text(WORD id) {
        const ItemDescriptor* item = StgFindItem(ctx_, id);
        const char* at = item ? reinterpret_cast<const char*>(StgItemAddress(ctx_, item)) : nullptr;
        // The item's type word gives the field's length, which bounds the search for the
        // terminator: a 16-byte field holding 16 characters gives all 16 and does not read on. An
        // unknown item or one without an address gives an empty text.
        return at ? std::string(at, strnlen(at, STG_TYPE_LENGTH(item->typeWord))) : "";
    }
    // A copy of the whole block at this moment, not a view, so that a state from before a call can
    // be compared with the one after it.
    std::vector<BYTE> Devmode() {
        const BYTE* dm = DmGetContextDevmode(ctx_);
        return std::vector<BYTE>(dm, dm + DmGetDevmodeSize());
    }
    // The same kind of snapshot for the extended block, which is kept apart from the devmode. A
    // check that nothing changed needs both.
    std::vector<BYTE> Extended() {
        const BYTE* block = StgGetExtendedBlock(ctx_);
        return std::vector<BYTE>(block, block + StgGetExtendedBlockSize());
    }
    // The error after a refused set, which must change nothing.
    LONG Refused(long id, void* record) {
        // Both snapshots are taken before the call, as they are what the refused set is measured
        // against.
        const std::vector<BYTE> dm = Devmode(), extended = Extended();
        // Clears an error left by an earlier call, so the value returned at the end comes from
        // this set. A 0 from Refused means that the set failed without recording an error.
        ApiSetLastError(ctx_, 0);
        EXPECT_EQ(Set(id, record), -1);
        // Compares every byte, so a setting stored before the refusal shows even if the test never
        // reads it. These are EXPECTs: a mismatch is reported with the status id and the error is
        // still returned to the caller.
        EXPECT_EQ(Devmode(), dm) << "status " << id;
        EXPECT_EQ(Extended(), extended) << "status " << id;
        return ApiGetLastError(ctx_);
    }
    LONG Refused(long id, Rec32& r) { return Refused(id, r.bytes); }

    // Null until Open. The helpers that set, read or compare need it open.
    SettingsContext* ctx_ = nullptr;
    // Set by UseJobControl and released in TearDown.
    HMODULE jobControl_ = nullptr;
};

}  // namespace apitest
