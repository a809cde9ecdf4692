// The control-name table that the UI resource modules carry: a short or damaged
// table is refused whole.
#include "host/control_names.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/win32.h"

namespace {

std::vector<BYTE> Table(DWORD count, const std::vector<std::tuple<WORD, WORD, std::string>>& records) {
    std::vector<BYTE> b{BYTE(count), BYTE(count >> 8), BYTE(count >> 16), BYTE(count >> 24)};
    for (const auto& [dialog, control, name] : records) {
        for (WORD w : {dialog, control, WORD(name.size())}) {
            b.push_back(BYTE(w));
            b.push_back(BYTE(w >> 8));
        }
        b.insert(b.end(), name.begin(), name.end());
    }
    return b;
}

TEST(ControlNames, AWholeTableIsReadRecordByRecord) {
    const auto bytes = Table(2, {{1001, 2017, "QDV_dmPaperSize"}, {1002, 2026, "QDV_dmOrientation"}});
    std::vector<host::ControlName> names;
    ASSERT_TRUE(host::ReadControlNames(bytes.data(), bytes.size(), &names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].dialog, 1002);
    EXPECT_EQ(names[1].control, 2026);
    EXPECT_EQ(names[1].name, "QDV_dmOrientation");
}

TEST(ControlNames, AShortOrDamagedTableIsRefusedWhole) {
    const auto good = Table(2, {{1001, 2017, "QDV_dmPaperSize"}, {1002, 2026, "QDV_dmOrientation"}});
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases = {
        {"no count", {1, 0}},
        {"cut in the last name", std::vector<BYTE>(good.begin(), good.end() - 1)},
        {"cut in a record's ids", std::vector<BYTE>(good.begin(), good.begin() + 4 + 6 + 15 + 3)},
        {"a count larger than the records", Table(3, {{1001, 2017, "QDV_dmPaperSize"}})},
        {"a count no table can hold", Table(0xFFFFFFFF, {{1001, 2017, "QDV_dmPaperSize"}})},
        {"bytes after the records", [&] { auto b = good; b.push_back(0); return b; }()},
        {"an empty name", Table(1, {{1001, 2017, ""}})},
        {"control id 0", Table(1, {{1001, 0, "QDV_dmPaperSize"}})},
        {"a name with a NUL", Table(1, {{1001, 2017, std::string("QDV\0x", 5)}})},
    };
    for (const Case& c : cases) {
        std::vector<host::ControlName> names{{1, 1, "left over"}};
        EXPECT_FALSE(host::ReadControlNames(c.bytes.data(), c.bytes.size(), &names)) << c.what;
        EXPECT_TRUE(names.empty()) << c.what;
    }
}

}  // namespace
