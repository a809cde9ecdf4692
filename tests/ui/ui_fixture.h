// A context of the interface module on the demo printer, with the small UI resource
// module of the tests as its English (and German) module, and dialog controls of the
// test's own bound to settings.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "tests/ui/demo_model.h"
#include "tests/common/settings/settings_fixture.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/engine/ui_settings.h"

namespace uitest {

// Builds a settings context on files it writes itself, then lets a test change language, units and
// item texts and read back what is stored or formatted. The helpers work through ctx_, which SetUp
// fills and ReopenWith replaces. Swapped controls live in mine_ while the dialog table of ctx_
// points at them, so they are put back before that context is released or replaced.
class UiContextTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        CmnSetFlavourForTest(CMN_FLAVOUR_UI);
        UiSetCommonServices();
        WriteModel(DemoModel());
        // Both names get a copy of one library, so switching between English and German changes
        // the module name but not the strings in it.
        for (const char16_t* name : {u"VDLXUIUS.dll", u"VDLXUIGM.dll"}) {
            std::error_code ec;
            std::filesystem::copy_file(testkit::BuildDir() + "/lib/uitestres.dll", Host(DriverFolder() + name),
                                       std::filesystem::copy_options::overwrite_existing, ec);
            ASSERT_FALSE(ec) << ec.message();
        }
        ctx_ = Keep(0, STG_MODE_UI);
        ASSERT_NE(ctx_, nullptr);
        Language(kEnglish);
    }
    void TearDown() override {
        // Goes first, while ctx_ still leads to the dialog table that holds the pointer into
        // mine_.
        RestoreControls();
        CmnSetUiServices(nullptr);
        ContextTest::TearDown();
    }

    static constexpr WORD kEnglish = 1, kGerman = 4;

    static std::string DemoModel() { return DemoModelText(); }
    static std::string DemoModelWith(const std::string& from, const std::string& to) {
        return DemoModelTextWith(from, to);
    }
    void WriteModel(const std::string& text) { WriteFile(DriverFolder() + u"VDLXDEMO.VDM", text); }
    // A new context on a model written anew.
    SettingsContext* ReopenWith(const std::string& model) {
        // The saved pointer belongs to the old context's table; restoring after ctx_ changes would
        // write it into the new one.
        RestoreControls();
        for (SettingsContext* ctx : open_) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        open_.clear();
        // Contexts are released and both caches emptied before the file is rewritten, so the new
        // context cannot be served from the old model.
        StgFlushContextCache(1);
        MdlFreeModelCache();
        WriteModel(model);
        ctx_ = Keep(0, STG_MODE_UI);
        if (ctx_) Language(kEnglish);
        return ctx_;
    }

    void Language(WORD id) {
        StgUnloadUiResourceDll(ctx_);
        StgSetValueCode(ctx_, QDV_qdmLanguageID, id);
    }
    void Metric(bool metric) { StgSetItemValue(ctx_, QDV_qdmDspUnit, metric ? 0 : 1); }
    void PutText(WORD id, const std::u16string& text) {
        ASSERT_NE(StgWriteItemText(ctx_, StgFindItem(ctx_, id), text.c_str()), nullptr) << id;
    }
    // The item must exist, as its type word gives the buffer length; one more unit holds the
    // terminator.
    std::u16string Text(WORD id) {
        ItemDescriptor* item = StgFindItem(ctx_, id);
        std::u16string buffer(STG_TYPE_LENGTH(item->typeWord) + 1, u'\0');
        StgReadItemText(ctx_, item, buffer.data());
        return buffer.c_str();
    }
    std::u16string Format(WORD id, int cch = 256) {
        // The # filling exposes a call that writes nothing: with cch 4 the result is then "####",
        // while a written "12" and its terminator give "12".
        std::u16string buffer(size_t(cch), u'#');
        UiFormatItemValueText(ctx_, id, buffer.data(), cch);
        return buffer.c_str();
    }

    // Controls of the test (id and the item they show), put in front of every other
    // control: they stand as the controls of the first dialog until the test ends.
    ControlRecord* UseControls(const std::vector<std::pair<WORD, WORD>>& controls) {
        // A second call must not save mine_ as the original list, nor resize it while the dialog
        // points at it.
        RestoreControls();
        DialogRecord& dialog = ctx_->dialogTable->dialogs[0];
        saved_ = dialog.controls;
        savedCount_ = dialog.controlCount;
        mine_.assign(controls.size(), ControlRecord{});
        for (size_t i = 0; i < controls.size(); ++i) {
            mine_[i].controlId = controls[i].first;
            // An unknown item leaves the key at 0.
            if (ItemDescriptor* item = StgFindItem(ctx_, controls[i].second))
                mine_[i].symbolKey = int16_t(item->symbolKey);
        }
        dialog.controls = mine_.data();
        dialog.controlCount = int16_t(mine_.size());
        swapped_ = true;
        return mine_.data();
    }
    void RestoreControls() {
        // The flag makes repeated calls harmless.
        if (!swapped_ || !ctx_) return;
        DialogRecord& dialog = ctx_->dialogTable->dialogs[0];
        dialog.controls = saved_;
        dialog.controlCount = savedCount_;
        swapped_ = false;
    }

    SettingsContext* ctx_ = nullptr;
    std::vector<ControlRecord> mine_;
    ControlRecord* saved_ = nullptr;
    int16_t savedCount_ = 0;
    bool swapped_ = false;
};

}  // namespace uitest
