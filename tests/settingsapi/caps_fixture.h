// A handle of the demo printer at level 16 for capability queries, asked as
// VDLXDrvGetCaps asks them.
#pragma once

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "settingsapi/api_caps_internal.h"
#include "tests/settingsapi/api_fixture.h"
#include "tests/support/model_text.h"

namespace apitest {

class CapsTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/VDLXUIUS.dll", Host(DriverFolder() + u"VDLXUIUS.dll"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    // Opens the handle; extra statements go into the demo model first, a setting they
    // define in place of the demo's own definition, and the settings named `without`
    // are taken out of it.
    void OpenWith(const std::string& extra = "", std::initializer_list<const char*> without = {}) {
        if (!extra.empty() || without.size()) {
            std::string model = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
            const std::string end = "*% end of the VDLX Demo Printer description";
            std::string lines;
            for (char c : extra) {
                if (c == '\n') lines += '\r';
                lines += c;
            }
            testkit::DropSettingsDefinedIn(model, extra);
            for (const char* setting : without) testkit::DropSetting(model, setting);
            model.insert(model.find(end), lines);
            WriteFile(DriverFolder() + u"VDLXDEMO.VDM", model);
        }
        ctx_ = OpenInProcess();
        ASSERT_NE(ctx_, nullptr);
        ApiSetActiveLevel(16);
        ApiBuildSupportedSets();
    }

    LONG Caps(DWORD id, void* buffer = nullptr) {
        if (!ApiIsSupported(0, long(id))) return 0;
        return ApiQueryCapability(ctx_, long(id), buffer);
    }
    // A value list: the size query, then the fill, which must agree and write no further.
    std::vector<LONG> Values(DWORD id, CapsHandler ask = nullptr) {
        auto call = [&](void* buffer) { return ask ? ask(ctx_, id, buffer) : Caps(id, buffer); };
        const LONG n = call(nullptr);
        if (n <= 0) return {};
        std::vector<LONG> v(size_t(n) + 1, -7);
        EXPECT_EQ(call(v.data()), n) << id;
        EXPECT_EQ(v[size_t(n)], -7) << "written past the list of " << id;
        v.pop_back();
        return v;
    }
    std::vector<std::string> Names(DWORD id, int width = 64) {
        const LONG n = Caps(id);
        if (n <= 0) return {};
        std::vector<char> slots(size_t(n) * width, '#');
        EXPECT_EQ(Caps(id, slots.data()), n) << id;
        std::vector<std::string> out;
        // A slot the answer leaves as it was holds no terminator: read no further than the slot.
        for (LONG i = 0; i < n; ++i) {
            const char* slot = slots.data() + size_t(i) * width;
            out.emplace_back(slot, strnlen(slot, size_t(width)));
        }
        return out;
    }
    void Set(WORD item, uint64_t value) { StgSetItemValue(ctx_, item, value); }
    uint64_t Get(WORD item) { return StgGetItemValue(ctx_, item, nullptr); }
    std::string DevmodePart() {
        const BYTE* dm = reinterpret_cast<const BYTE*>(DmGetContextDevmode(ctx_));
        return std::string(reinterpret_cast<const char*>(dm), DmGetDevmodeSize());
    }
    std::string Settings() { return std::string(reinterpret_cast<const char*>(ctx_->buffer), sizeof(SettingsBuffer)); }

    SettingsContext* ctx_ = nullptr;
};

}  // namespace apitest
