// Invariants of the driver API's tables: status and capability rows, level limits and
// build id masks, the name strings of the name lists.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "settingsapi/vdlxexc_api.h"
#include "common/persist/persist.h"
#include "data/api_switches.h"
#include "tests/data/table_helpers.h"

namespace {

TEST(ApiTables, StatusRowsAreInIdOrderWithKnownItems) {
    int count = 0;
    const ApiStatusRow* rows = TblApiStatusRows(&count);
    ASSERT_EQ(count, 92);
    for (int i = 0; i < count; ++i) {
        const ApiStatusRow& r = rows[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.id, i < 79 ? i + 1 : 257 + (i - 79));
        EXPECT_GE(r.version, 1);
        EXPECT_LE(r.version, 3);
        EXPECT_EQ(r.on, (r.id == 37 || r.id == 44) ? 0 : 1);
        if (r.mainItem) {
            EXPECT_NE(tbltest::Item(r.mainItem), nullptr) << "main item " << r.mainItem;
        }
        bool ended = false;
        for (uint16_t w : r.watched) {
            if (!w) {
                ended = true;
                continue;
            }
            EXPECT_FALSE(ended) << "a watched item after the end";
            EXPECT_NE(tbltest::Item(w), nullptr) << "watched item " << w;
        }
    }
    // Rows whose values can be read but not set, and rows with no handler at all.
    EXPECT_EQ(rows[54 - 1].handlers, kApiHasGet);
    EXPECT_EQ(rows[36 - 1].handlers, 0);
    EXPECT_EQ(rows[79 + (258 - 257)].handlers, 0);
    EXPECT_EQ(rows[10 - 1].watched[7], 953);
}

// The names an outside program reads: one per status that is on, in id order, none
// twice, the names of the system's definition where it gives them, each with the item
// of the status table.
TEST(ApiTables, StatusNamesCoverEveryStatusThatIsOn) {
    int count = 0;
    const ApiStatusRow* rows = TblApiStatusRows(&count);
    std::vector<long> on;
    std::vector<std::pair<long, long>> items;
    for (int i = 0; i < count; ++i) {
        if (!rows[i].on) continue;
        on.push_back(rows[i].id);
        items.push_back({rows[i].id, rows[i].mainItem});
    }
    std::vector<long> named;
    std::vector<std::pair<long, long>> published;
    std::set<std::string> names;
    for (const VdlxStatus& n : kVdlxStatuses) {
        named.push_back(n.id);
        published.push_back({n.id, n.item});
        EXPECT_TRUE(names.insert(n.name).second) << "name used twice: " << n.name;
        EXPECT_EQ(std::string(n.name).rfind("Status", 0), 0u) << n.name;
        const ItemTemplate* item = n.item ? tbltest::Item(n.item) : nullptr;
        EXPECT_EQ(n.itemKey == nullptr, item == nullptr || item->keyName == nullptr) << n.id;
        if (n.itemKey && item && item->keyName) {
            EXPECT_EQ(tbltest::Utf8(item->keyName), n.itemKey) << n.id;
        }
    }
    EXPECT_EQ(named, on);
    EXPECT_EQ(published, items);
    auto nameOf = [](long id) -> std::string {
        for (const VdlxStatus& n : kVdlxStatuses)
            if (n.id == id) return n.name;
        return "";
    };
    EXPECT_EQ(nameOf(7), "StatusPaperSize");
    EXPECT_EQ(nameOf(63), "StatusTrayInfo");
    EXPECT_EQ(nameOf(269), "StatusColorMatchingMode");
    EXPECT_EQ(nameOf(37), "");
}

// The public header's capabilities and bulk block are the driver's own tables: a name
// for every capability that is on, the block's fields where the driver writes them.
TEST(ApiTables, PublicCapabilitiesAreTheDriversTables) {
    int count = 0;
    const ApiCapsRow* rows = TblApiCapsRows(&count);
    std::vector<std::pair<uint32_t, std::string>> named, published;
    for (int i = 0; i < count; ++i)
        if (rows[i].on && rows[i].name) named.push_back({rows[i].id, rows[i].name});
    for (const VdlxCapability& c : kVdlxCapabilities) published.push_back({c.id, c.name});
    EXPECT_EQ(published, named);

    const ApiCapsBlockField* fields = TblApiCapsBlockFields(&count);
    ASSERT_EQ(size_t(count), std::size(kVdlxCapsBlock));
    EXPECT_EQ(kVdlxCapsBlockSize, kApiCapsBlockSize);
    for (int i = 0; i < count; ++i) {
        const VdlxCapsField& f = kVdlxCapsBlock[i];
        SCOPED_TRACE(f.cap);
        EXPECT_EQ(f.cap, fields[i].cap);
        EXPECT_EQ(f.offset, fields[i].offset);
        EXPECT_EQ(f.pointer, fields[i].pointer);
        EXPECT_EQ(unsigned(f.kind), unsigned(fields[i].kind));
        EXPECT_EQ(f.element, fields[i].element);
    }
}

// The published kind of an item's value (and its bit) is the one its type gives.
void ExpectKindOfType(VdlxItemKind kind, unsigned bit, uint32_t typeWord) {
    const uint32_t type = ItemType(typeWord);
    if (ItemIsBit(typeWord)) {
        EXPECT_EQ(kind, kVdlxItemBit);
        EXPECT_EQ(bit, type - IVT_BIT0);
    } else if (type == IVT_I8 || type == IVT_I16 || type == IVT_I32) {
        EXPECT_EQ(kind, kVdlxItemSigned);
    } else if (type == IVT_U8 || type == IVT_U16 || type == IVT_U32) {
        EXPECT_EQ(kind, kVdlxItemUnsigned);
    } else if (type == IVT_WIDE || type == IVT_WIDE_TEXT) {
        EXPECT_EQ(kind, kVdlxItemWide);
    } else if (type == IVT_ANSI || type == IVT_ANSI_TEXT) {
        EXPECT_EQ(kind, kVdlxItemAnsi);
    } else {
        EXPECT_EQ(kind, kVdlxItemBytes);
    }
}

// Every item of the DEVMODE's block is published where the driver keeps it, with the
// kind of value its type gives, and nothing of another block.
TEST(ApiTables, PublicDevmodeItemsAreWhereTheDriverKeepsThem) {
    size_t inDevmode = 0;
    for (int i = 0; i < TblItemTemplateCount(); ++i)
        inDevmode += ItemBlockOf(TblItemTemplates()[i].typeWord) == IB_DEVMODE;
    EXPECT_EQ(std::size(kVdlxDevmodeItems), inDevmode);
    for (const VdlxDevmodeItem& p : kVdlxDevmodeItems) {
        SCOPED_TRACE(p.id);
        const ItemTemplate* item = tbltest::Item(p.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(ItemBlockOf(item->typeWord), uint32_t(IB_DEVMODE));
        EXPECT_EQ(p.offset, item->offset);
        EXPECT_EQ(p.length, ItemLength(item->typeWord));
        EXPECT_EQ(p.key == nullptr, item->keyName == nullptr);
        if (p.key && item->keyName) {
            EXPECT_EQ(tbltest::Utf8(item->keyName), p.key);
        }
        ExpectKindOfType(p.kind, p.bit, item->typeWord);
    }
}

// Every item with a name or a stored value name is published as the printer keeps it,
// and every item the driver keeps out of its settings files as a secret is one that a
// listing of the printer's settings masks.
TEST(ApiTables, PublicStoredItemsAreWhereThePrinterKeepsThemAndSecretsStaySecret) {
    size_t named = 0;
    for (int i = 0; i < TblItemTemplateCount(); ++i)
        named += TblItemTemplates()[i].keyName || TblItemTemplates()[i].iniKey;
    EXPECT_EQ(std::size(kVdlxStoredItems), named);
    std::set<uint16_t> published;
    for (const VdlxStoredItem& p : kVdlxStoredItems) {
        SCOPED_TRACE(p.id);
        const ItemTemplate* item = tbltest::Item(p.id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(published.insert(p.id).second);
        EXPECT_EQ(p.key ? std::string(p.key) : "", item->keyName ? tbltest::Utf8(item->keyName) : "");
        EXPECT_EQ(p.valueName ? tbltest::Utf8(p.valueName) : "", item->iniKey ? tbltest::Utf8(item->iniKey) : "");
        EXPECT_EQ(p.storage, item->storage);
        EXPECT_EQ(p.printerBlock != 0, ItemBlockOf(item->typeWord) == IB_PRINTER);
        EXPECT_EQ(p.length, ItemLength(item->typeWord));
        unsigned bit = ItemIsBit(item->typeWord) ? ItemType(item->typeWord) - IVT_BIT0 : 0;
        ExpectKindOfType(p.kind, bit, item->typeWord);
        if (PrsIsSecretItem(p.id)) {
            EXPECT_EQ(p.secret, 1) << "a secret of the driver shown by a listing";
        }
    }
}

TEST(ApiTables, CapabilityRows) {
    int count = 0;
    const ApiCapsRow* rows = TblApiCapsRows(&count);
    ASSERT_EQ(count, 154);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        const ApiCapsRow& r = rows[i];
        SCOPED_TRACE(r.id);
        uint32_t expected = i < 127 ? uint32_t(i + 1) : i < 153 ? uint32_t(257 + i - 127) : 0x30000u;
        EXPECT_EQ(r.id, expected);
        const bool off = r.id == 58 || r.id == 59 || r.id == 68;
        EXPECT_EQ(r.on, off ? 0 : 1);
        EXPECT_EQ(r.name == nullptr, off);
        if (r.name) {
            EXPECT_TRUE(names.insert(r.name).second) << "name used twice: " << r.name;
        }
        if (r.item) {
            EXPECT_NE(tbltest::Item(r.item), nullptr) << "item " << r.item;
        }
    }
}

TEST(ApiTables, LevelLimitsNeverShrink) {
    const ApiLevelLimit* limits = TblApiLevelLimits();
    EXPECT_EQ(limits[16].status[0], 126);
    EXPECT_EQ(limits[16].caps[1], 282);
    for (int level = 1; level <= 16; ++level) {
        SCOPED_TRACE(level);
        for (int range = 0; range < 2; ++range) {
            EXPECT_GE(limits[level].status[range], limits[level - 1].status[range]);
            EXPECT_GE(limits[level].caps[range], limits[level - 1].caps[range]);
        }
        // Below level 6 no id of the second range exists.
        if (level < 6) {
            EXPECT_LT(limits[level].status[1], 257);
        }
        if (level < 6) {
            EXPECT_LT(limits[level].caps[1], 257);
        }
    }
}

TEST(ApiTables, TrayIndexHasTwoEntriesForTray4) {
    int count = 0;
    const uint32_t* trays = TblApiTrayIndex(&count);
    ASSERT_EQ(count, 32);
    std::set<uint32_t> seen;
    for (int i = 0; i < count; ++i) {
        if (!trays[i]) continue;
        // Only tray 4 (manual and multi-purpose) has two entries.
        EXPECT_TRUE(seen.insert(trays[i]).second || trays[i] == 4) << i;
    }
    EXPECT_EQ(trays[0], 1u);
    EXPECT_EQ(trays[3], 256u);
    EXPECT_EQ(trays[27], 4u);
    EXPECT_EQ(trays[28], 4u);
    EXPECT_EQ(trays[29], 286u);
    EXPECT_EQ(seen.size(), 17u);
}

TEST(ApiTables, NameStringsNameEachOptionOnce) {
    int count = 0;
    const ApiNameStringRow* rows = TblApiNameStrings(&count);
    ASSERT_EQ(count, 57);
    std::set<uint16_t> options;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].option);
        // A second row of an option would never be read; 0 is the lookup's "not named".
        EXPECT_TRUE(options.insert(rows[i].option).second);
        EXPECT_NE(rows[i].option, 0);
        EXPECT_NE(rows[i].api, 0);
    }
    EXPECT_EQ(rows[0].option, 2284);
    EXPECT_EQ(rows[0].api, 261);
    EXPECT_EQ(rows[count - 1].option, 3228);
    EXPECT_EQ(rows[count - 1].api, 13652);
}

TEST(ApiTables, IdMaskRunsDoNotOverlap) {
    std::set<std::pair<int, int>> seen;
    int rows = 0;
    for (const ApiIdMaskRow* r = TblApiIdMaskRows(); r->first; ++r, ++rows) {
        EXPECT_LE(r->first, r->last);
        for (int id = r->first; id <= r->last; ++id) EXPECT_TRUE(seen.insert({r->status, id}).second) << id;
    }
    EXPECT_GT(rows, 0);
    EXPECT_EQ(seen.count({0, 58}), 0u);
    EXPECT_EQ(seen.count({0, 273}), 0u);
    EXPECT_EQ(seen.count({1, 263}), 0u);
    EXPECT_EQ(seen.count({1, 37}), 0u);
    EXPECT_EQ(seen.count({1, 54}), 1u);
}

// Each switch row names a status of the table once, and its switch item is one the
// status carries (its main item or a watched item).
TEST(ApiTables, SwitchRowsNameItemsTheirStatusCarries) {
    int count = 0, statusCount = 0;
    const ApiStatusSwitchRow* rows = TblApiStatusSwitchRows(&count);
    const ApiStatusRow* status = TblApiStatusRows(&statusCount);
    ASSERT_EQ(count, 16);
    std::set<int> seen;
    for (int i = 0; i < count; ++i) {
        const ApiStatusSwitchRow& r = rows[i];
        SCOPED_TRACE(r.status);
        EXPECT_TRUE(seen.insert(r.status).second);
        const ApiStatusRow* s = nullptr;
        for (int j = 0; j < statusCount; ++j) {
            if (status[j].id == r.status) s = &status[j];
        }
        ASSERT_NE(s, nullptr);
        bool carried = s->mainItem == r.item;
        for (uint16_t w : s->watched) carried = carried || w == r.item;
        EXPECT_TRUE(carried) << "switch item " << r.item;
        EXPECT_EQ(r.flags, r.status == 12 ? 3 : r.status == 13 ? 2 : 0);
    }
}

// The bulk capability block: every answered capability but the extra one, once, in
// fields that lie inside the 1,144 bytes without overlap, pointers on multiples of 8.
TEST(ApiTables, CapsBlockHoldsEveryAnsweredCapabilityOnce) {
    int count = 0;
    const ApiCapsBlockField* fields = TblApiCapsBlockFields(&count);
    ASSERT_EQ(count, 151);
    std::set<uint32_t> caps;
    std::vector<int> owner(kApiCapsBlockSize, -1);
    int arrays = 0;
    for (int i = 0; i < count; ++i) {
        const ApiCapsBlockField& f = fields[i];
        SCOPED_TRACE(f.cap);
        EXPECT_TRUE(caps.insert(f.cap).second);
        std::vector<std::pair<int, int>> spans;
        switch (f.kind) {
            case kCapsBlockSet: spans = {{f.offset, 8}}; break;
            case kCapsBlockI32:
            case kCapsBlockPair16: spans = {{f.offset, 4}}; break;
            case kCapsBlockPair32: spans = {{f.offset, 8}}; break;
            case kCapsBlockArray:
                ++arrays;
                EXPECT_EQ(f.pointer % 8, 0);
                EXPECT_GE(f.pointer, f.offset + 4);
                EXPECT_LT(f.pointer, f.offset + 12);
                EXPECT_TRUE(f.element == 4 || f.element == 8 || f.element == 24 || f.element == 64 || f.element == 260);
                spans = {{f.offset, 4}, {f.pointer, 8}};
                break;
            default: ADD_FAILURE() << "kind " << f.kind;
        }
        for (auto [begin, size] : spans) {
            ASSERT_LE(begin + size, int(kApiCapsBlockSize));
            for (int b = begin; b < begin + size; ++b) {
                EXPECT_EQ(owner[size_t(b)], -1) << "byte " << b;
                owner[size_t(b)] = int(f.cap);
            }
        }
    }
    EXPECT_EQ(arrays, 50);
    int rowsCount = 0;
    const ApiCapsRow* rows = TblApiCapsRows(&rowsCount);
    std::set<uint32_t> answered = {0};
    for (int i = 0; i < rowsCount; ++i) {
        if (rows[i].answer && rows[i].id != 0x30000) answered.insert(rows[i].id);
    }
    EXPECT_EQ(caps, answered);
    // Fixed places: the status set first, the names of capability 3 behind 4 bytes of
    // padding, the long media names last.
    EXPECT_EQ(fields[0].cap, 0u);
    EXPECT_EQ(fields[0].offset, 0);
    auto at = [&](uint32_t cap) {
        for (int i = 0; i < count; ++i)
            if (fields[i].cap == cap) return fields[i];
        return ApiCapsBlockField{};
    };
    EXPECT_EQ(at(3).pointer, 32);
    EXPECT_EQ(at(3).element, 24);
    EXPECT_EQ(at(12).element, 8);
    EXPECT_EQ(at(127).offset, 1132);
    EXPECT_EQ(at(127).pointer, 1136);
    EXPECT_EQ(at(127).element, 260);
    EXPECT_EQ(at(124).kind, kCapsBlockPair32);
    EXPECT_EQ(at(124).level, 16);
    EXPECT_EQ(at(35).needs, 34u);
}

}  // namespace
