// The compiled model image: its byte layout as written from a compile unit, and
// the relocation that turns its offsets into addresses.
#include <set>

#include "tests/common/modeldata/mdl_image_dump.h"
#include "tests/common/modeldata/mdl_test_util.h"

namespace {

using mdltest::Setting;

// An unrelocated image, freed at the end of the test.
struct Image {
    BYTE* bytes = nullptr;
    DWORD size = 0;
    // Declaring the copy constructor below suppresses the implicit default one, so it has to be
    // asked for.
    Image() = default;
    // Two objects with the same pointer would both free it; Copy() is the way to get a second
    // image.
    Image(const Image&) = delete;
    ~Image() {
        if (bytes) GlobalFree(bytes);
    }
    template <class T>
    T At(DWORD offset) const {
        // Reads the raw field. For a link that is an offset before relocation and an address after
        // it, so tests take the offsets they need first.
        return MdlGet<T>(bytes, offset);
    }
    // A byte copy in a block of its own.
    BYTE* Copy() const {
        // Relocation writes into the block it is given, so a test that relocates twice needs a
        // second block. GMEM_FIXED makes the returned handle the pointer itself. The caller frees
        // it with GlobalFree.
        auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
        std::memcpy(copy, bytes, size);
        return copy;
    }
};

// Returns void because the ASSERT macros leave the function with a plain return. A failure here
// ends only this helper and not the calling test. The image passed in must be empty, as an earlier
// block would be overwritten without being freed.
void Build(Image* image, ModelCompileUnit* unit) {
    ASSERT_NE(unit, nullptr);
    image->bytes = MdlMakeImage(unit, &image->size);
    ASSERT_NE(image->bytes, nullptr);
}

void BuildText(Image* image, const std::string& text) {
    MdlCompileError err{};
    // The error record is passed along so that a description that does not compile is reported
    // with its line and statement.
    ModelCompileUnit* unit = mdltest::Compile(text, &err);
    ASSERT_NE(unit, nullptr) << "line " << err.line << ": " << err.statement;
    Build(image, unit);
}

std::string Demo() { return testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"); }

// Stored node offsets of the list, first to last.
std::vector<DWORD> NodeOffsets(const Image& image) {
    std::vector<DWORD> out;
    // The next link is the first field of a node, so it is read at the node's own offset. The
    // limit turns a list that loops into a failed test instead of one that hangs.
    for (DWORD n = DWORD(image.At<ULONGLONG>(40)); n && out.size() < 100000; n = DWORD(image.At<ULONGLONG>(n)))
        out.push_back(n);
    return out;
}

// For an identity node the variant field holds the key of the setting it mirrors, so callers pass
// that key as the variant. Works on stored images only, because it follows offsets.
DWORD NodeOf(const Image& image, const char* symbol, SHORT variant = 0) {
    SHORT key = SHORT(Setting(symbol).key);
    for (DWORD n : NodeOffsets(image))
        if (image.At<SHORT>(n + MDL_NODE_KEY) == key && image.At<SHORT>(n + MDL_NODE_VARIANT) == variant) return n;
    return 0;
}

// ---- Whole models ----

TEST(ImageTest, RelocatedImagesHoldWhatTheirUnitsHeld) {
    for (const std::string& text : {Demo(), mdltest::Fixture("sample.mdl")}) {
        ModelCompileUnit* unit = mdltest::CompileBytes(text);
        ASSERT_NE(unit, nullptr);
        // The expected text is taken before the unit is handed to Build; the unit is not read
        // after that.
        std::string expected = mdltest::DumpUnit(unit);
        Image image;
        Build(&image, unit);
        // A byte copy of the stored image relocates to the same answers.
        BYTE* copy = image.Copy();
        ASSERT_TRUE(MdlRelocateImage(image.bytes, image.size));
        // The two blocks lie at different addresses. Equal dumps show that the stored links depend
        // only on the start of the image and not on where it was written.
        ASSERT_TRUE(MdlRelocateImage(copy, image.size));
        EXPECT_EQ(mdltest::DumpImage(reinterpret_cast<CompiledModel*>(image.bytes)), expected);
        EXPECT_EQ(mdltest::DumpImage(reinterpret_cast<CompiledModel*>(copy)), expected);
        GlobalFree(copy);
    }
}

TEST(ImageTest, TheAreasEndWhereTheirMeasuresSay) {
    ModelCompileUnit* unit = mdltest::CompileBytes(Demo());
    ASSERT_NE(unit, nullptr);
    // The three measures are taken before anything is written, and the writers below must then
    // fill exactly that many bytes.
    ULONGLONG objects = MdlMeasureObjects(unit), nodes = MdlMeasureNodes(unit), tail = MdlMeasureTail(unit);
    EXPECT_GT(objects, 0u);
    EXPECT_GT(nodes, 0u);
    EXPECT_GT(tail, 0u);
    DWORD size = DWORD(MDL_IMAGE_HEADER_SIZE + objects + nodes + tail);
    // GPTR gives zeroed memory, so bytes the writers leave alone read as 0. The total size is put
    // into the header by hand, since MdlMakeImage is not used for this buffer.
    auto* bytes = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    reinterpret_cast<CompiledModelHeader*>(bytes)->totalSize = size;
    // Each writer takes the offset where its area starts and returns the one just behind it, which
    // is the start of the next. The order is fixed: objects, nodes, tail.
    DWORD at = MdlWriteObjectArea(bytes, MDL_IMAGE_HEADER_SIZE, unit);
    EXPECT_EQ(at, MDL_IMAGE_HEADER_SIZE + objects);
    at = MdlWriteNodes(bytes, at, unit);
    EXPECT_EQ(at, MDL_IMAGE_HEADER_SIZE + objects + nodes);
    at = MdlWriteTail(bytes, at, unit);
    EXPECT_EQ(at, size);
    GlobalFree(bytes);
    MdlFreeCompileUnit(unit);

    Image image;
    // The same model, compiled anew and built the usual way, must come to the size added up by
    // hand above.
    Build(&image, mdltest::CompileBytes(Demo()));
    EXPECT_EQ(image.size, size);
    EXPECT_EQ(image.At<DWORD>(32), size);
    // The version text opens the image, so the string is read from offset 0 up to its zero
    // terminator.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(image.bytes)), u"7.60");
}

// ---- Header ----

TEST(ImageTest, NodesTakeTheSlotsOfTheirItems) {
    Image image;
    BuildText(&image,
              "*FileVersion: 7.60\n"
              "*OpenUI *QDV_dmPaperSize: PickPage\n*QDV_dmPaperSize IDS_PAPERSIZE_A4: \"A4\"\n*CloseUI\n"
              "*OpenUI *QDV_qdmOutPaperSize: Identity *QDV_dmPaperSize\n*CloseUI\n"
              "*OpenUI *QDV_qdmSourceOptionTypeDuplex: Boolean\n*CloseUI\n"
              "*OpenUI *QDV_wdmCustomMedia16Name: Boolean\n*CloseUI\n"
              "*OpenUI *QDV_qdmLockDstResolutionBoth: Boolean\n*CloseUI\n"
              "*OpenUI *QDV_wdmPresetNameEdit: Boolean\n*CloseUI\n");
    // Slots are 8 bytes wide and start at offset 48. Item 8 is the eighth of them: 48 + 8 * 7 =
    // 104. The higher item numbers do not continue this count, so their offsets are written out;
    // items 10014 and 10434 are 420 apart, and so are their slots: (9080 - 5720) / 8 = 420.
    struct {
        const char* symbol;
        DWORD slot;  // 0: the item has no slot
    } cases[] = {
        {"QDV_dmPaperSize", 104},         // item 8
        {"QDV_qdmSourceOptionTypeDuplex", 5720},  // item 10014
        {"QDV_wdmCustomMedia16Name", 15720},      // item 1526
        {"QDV_qdmLockDstResolutionBoth", 9080},   // item 10434
        {"QDV_wdmPresetNameEdit", 0},             // item 1543
    };
    std::set<DWORD> slotsUsed;
    for (auto& c : cases) {
        DWORD node = NodeOf(image, c.symbol);
        ASSERT_NE(node, 0u) << c.symbol;
        // An item without a slot must still have its node in the list. That it took no slot shows
        // in the sweep below, where an unexpected entry fails.
        if (c.slot) {
            EXPECT_EQ(image.At<ULONGLONG>(c.slot), node) << c.symbol;
            slotsUsed.insert(c.slot);
        }
    }
    // The identity node of item 46 takes its slot; no other slot is used.
    SHORT paperKey = SHORT(Setting("QDV_dmPaperSize").key);
    // Item 46 by the same count: 48 + 8 * 45 = 408.
    EXPECT_EQ(image.At<ULONGLONG>(408), NodeOf(image, "QDV_qdmOutPaperSize", paperKey));
    slotsUsed.insert(408);
    // Covers the whole slot area, offsets 48 to 15848, so a node entered under a wrong item is
    // found wherever it landed.
    for (DWORD slot = 48; slot < 15856; slot += 8) {
        if (!slotsUsed.count(slot)) {
            EXPECT_EQ(image.At<ULONGLONG>(slot), 0u) << slot;
        }
    }
}

TEST(ImageTest, WithoutRulesTheNodesFollowTheHeader) {
    Image image;
    BuildText(&image, "*OpenUI *QDV_qdmFuncSelectSort: Boolean\n*DefaultQDV_qdmFuncSelectSort: True\n*CloseUI\n");
    EXPECT_EQ(image.At<ULONGLONG>(40), MDL_IMAGE_HEADER_SIZE + MDL_BOOLEAN_SIZE);  // the value record comes first
    // The head of the rule list stays 0 when the description yields no rules.
    EXPECT_EQ(image.At<ULONGLONG>(15928), 0u);
    // The exact sum shows that nothing else was written: this setting has no command texts, and
    // there is no tail.
    EXPECT_EQ(image.size, MDL_IMAGE_HEADER_SIZE + MDL_BOOLEAN_SIZE + MDL_NODE_SIZE);
}

TEST(ImageTest, JudgesWithoutRulesKeepTheirProgramsInFront) {
    Image image;
    BuildText(&image,
              "*Judge 1: QDV_dmCopies > 1\n"
              "*OpenUI *QDV_qdmFuncSelectSort: Boolean\n*DefaultQDV_qdmFuncSelectSort: True\n*CloseUI\n"
              "*CommandGroup: JobStart { Command : Judge1 { Type : FontType } }\n");
    // Three operations and the end: 16 bytes, then the node's value record.
    EXPECT_EQ(image.At<WORD>(MDL_IMAGE_HEADER_SIZE + 12), MDL_OP_OPERATOR);
    EXPECT_EQ(image.At<WORD>(MDL_IMAGE_HEADER_SIZE + 14), MDL_OPR_END);
    DWORD node = DWORD(image.At<ULONGLONG>(40));
    EXPECT_EQ(image.At<ULONGLONG>(node + MDL_NODE_DATA), MDL_IMAGE_HEADER_SIZE + 16);
    // A judge alone does not make a rule; its program is stored all the same, for the command
    // script to use.
    EXPECT_EQ(image.At<ULONGLONG>(15928), 0u);
    // The job-start block holds one element, whose nested block runs the program.
    DWORD block = DWORD(image.At<ULONGLONG>(15872));
    DWORD element = DWORD(image.At<ULONGLONG>(block + MDL_BLOCK_THEN));
    // Must hold before the next read, since the nested link has a meaning only for an element of
    // the block kind.
    ASSERT_EQ(image.At<ULONGLONG>(element + MDL_ELEMENT_KIND), MDL_ELEMENT_BLOCK);
    DWORD nested = DWORD(image.At<ULONGLONG>(element + MDL_ELEMENT_NESTED));
    // The program is the first thing behind the header, so its offset is the header size. Stored
    // as a tagged link, that is the size times 16 plus 1.
    EXPECT_EQ(image.At<ULONGLONG>(nested + MDL_BLOCK_PROGRAM), ULONGLONG(MDL_IMAGE_HEADER_SIZE) * 16 + 1);
}

// ---- Nodes ----

TEST(ImageTest, VariantsAndIdentityNodesShareOneCopyOfTheOptions) {
    Image image;
    BuildText(&image, mdltest::Fixture("sample.mdl"));
    DWORD paper = NodeOf(image, "QDV_dmPaperSize");
    DWORD variant = NodeOf(image, "QDV_dmPaperSize", 2);
    DWORD identity = NodeOf(image, "QDV_qdmOutPaperSize", SHORT(Setting("QDV_dmPaperSize").key));
    ASSERT_TRUE(paper && variant && identity);
    ULONGLONG options = image.At<ULONGLONG>(paper + MDL_NODE_DATA);
    // Checked first because two zero links would also compare equal below.
    EXPECT_NE(options, 0u);
    EXPECT_EQ(image.At<ULONGLONG>(variant + MDL_NODE_DATA), options);
    EXPECT_EQ(image.At<ULONGLONG>(identity + MDL_NODE_DATA), options);
    // The slot belongs to the ordinary node; the variant with the same key does not take it over.
    EXPECT_EQ(image.At<ULONGLONG>(104), paper);
    EXPECT_EQ(image.At<ULONGLONG>(408), identity);
    // One copy: the A4 command text stands once in the image.
    std::string bytes(reinterpret_cast<const char*>(image.bytes), image.size);
    // The explicit length 3 makes the zero byte part of the search. The first and the last hit are
    // the same position only if there is no second copy.
    EXPECT_EQ(bytes.find("A4\0", 0, 3), bytes.rfind("A4\0", std::string::npos, 3));
}

TEST(ImageTest, AVariantSharesTheOptionsOfTheFirstOrdinaryNodeOfItsSetting) {
    // A setting declared twice: the second ordinary node has no options of its own.
    std::string text =
        "*OpenUI *QDV_qdmMediaType: PickOne\n*QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: \"P\"\n*CloseUI\n"
        "*OpenUI *QDV_qdmMediaType: PickOne\n*CloseUI\n"
        "*OpenUI *QDV_qdmMediaType 1: PickOne\n*CloseUI\n";
    ModelCompileUnit* unit = mdltest::Compile(text);
    ASSERT_NE(unit, nullptr);
    std::string expected = mdltest::DumpUnit(unit);
    Image image;
    Build(&image, unit);
    DWORD variant = NodeOf(image, "QDV_qdmMediaType", 1);
    // The slot leads to the first ordinary node, by the same count that puts item 8 at 104. NodeOf
    // would return whichever of the two ordinary nodes comes first in the list.
    DWORD first = DWORD(image.At<ULONGLONG>(48 + 8 * (Setting("QDV_qdmMediaType").itemId - 1)));
    EXPECT_NE(image.At<ULONGLONG>(first + MDL_NODE_DATA), 0u);
    EXPECT_EQ(image.At<ULONGLONG>(variant + MDL_NODE_DATA), image.At<ULONGLONG>(first + MDL_NODE_DATA));
    ASSERT_TRUE(MdlRelocateImage(image.bytes, image.size));
    // Sharing the options must not show from outside: the relocated image still answers as the
    // unit did.
    EXPECT_EQ(mdltest::DumpImage(reinterpret_cast<CompiledModel*>(image.bytes)), expected);
}

TEST(ImageTest, WalkingTheNodesVisitsEachOnceVariantsFirst) {
    Image image;
    BuildText(&image,
              "*OpenUI *QDV_dmPaperSize: PickPage\n*QDV_dmPaperSize IDS_PAPERSIZE_A4: \"A4\"\n*CloseUI\n"
              "*OpenUI *QDV_dmCopies: Numeric\n*NumericValue: \"1 1 1 9\"\n*CloseUI\n"
              "*OpenUI *QDV_dmPaperSize 1: PickPage\n*CloseUI\n"
              "*OpenUI *QDV_qdmOutPaperSize: Identity *QDV_dmPaperSize\n*CloseUI\n"
              "*OpenUI *QDV_dmPaperSize 2: PickPage\n*CloseUI\n");
    ASSERT_TRUE(MdlRelocateImage(image.bytes, image.size));
    std::vector<std::pair<SHORT, SHORT>> walk;  // key, variant
    // The limit is above the five nodes expected, so a list that loops gives a wrong walk and not
    // an endless one.
    for (const BYTE* n = MdlGetLink(image.bytes, 40); n && walk.size() < 10; n = MdlGetLink(n, MDL_NODE_NEXT))
        walk.push_back({MdlGet<SHORT>(n, MDL_NODE_KEY), MdlGet<SHORT>(n, MDL_NODE_VARIANT)});
    SHORT paper = SHORT(Setting("QDV_dmPaperSize").key), out = SHORT(Setting("QDV_qdmOutPaperSize").key),
          copies = SHORT(Setting("QDV_dmCopies").key);
    // Ordinary nodes keep their order at the back, while variants and identity nodes go to the
    // front as they come, the latest first. Paper and copies give {paper 0, copies 0}; then paper
    // 1, the identity node and paper 2 are put before them in turn.
    std::vector<std::pair<SHORT, SHORT>> expected = {{paper, 2}, {out, paper}, {paper, 1}, {paper, 0}, {copies, 0}};
    EXPECT_EQ(walk, expected);
}

TEST(ImageTest, TextsArePaddedToEightAndPaperArraysAreNot) {
    Image image;
    BuildText(&image,
              "*UIResDLLName: \"ABC\"\n*ExcDepDLLName: \"ABCD\"\n"
              "*OpenUI *QDV_qdmFuncSelectSort: Boolean\n"
              "*QDV_qdmFuncSelectSort True: \"1234567\"\n*QDV_qdmFuncSelectSort False: \"12345678\"\n*CloseUI\n"
              "*OpenUI *QDV_dmDefaultSource: PickSlot\n*QDV_dmDefaultSource IDS_SOURCE_TRAY1: \"T1\"\n"
              "*SlotPaper QDV_dmDefaultSource IDS_SOURCE_TRAY1: { IDS_PAPERSIZE_A4 IDS_PAPERSIZE_LETTER IDS_PAPERSIZE_LEGAL }\n"
              "*CloseUI\n");
    DWORD sort = NodeOf(image, "QDV_qdmFuncSelectSort");
    DWORD value = DWORD(image.At<ULONGLONG>(sort + MDL_NODE_DATA));
    // The texts of a record are written before the record itself, first the one for true and then
    // the one for false, so the offsets rise from whenTrue to value.
    DWORD whenTrue = DWORD(image.At<ULONGLONG>(value + MDL_BOOLEAN_TRUE));
    EXPECT_EQ(image.At<ULONGLONG>(value + MDL_BOOLEAN_FALSE), whenTrue + 8u);  // 7 characters: 8 bytes
    EXPECT_EQ(value, whenTrue + 8u + 16u);                                      // 8 characters: 16 bytes
    DWORD ui = DWORD(image.At<ULONGLONG>(15856));
    EXPECT_EQ(image.At<ULONGLONG>(15864), ui + 8u);  // 3 UTF-16 characters: 8 bytes
    // Four characters and the terminator take 10 bytes, which are padded to 16.
    EXPECT_EQ(image.size, ui + 8u + 16u);            // 4 characters: 16 bytes, the last of the image

    DWORD tray = NodeOf(image, "QDV_dmDefaultSource");
    DWORD option = DWORD(image.At<ULONGLONG>(tray + MDL_NODE_DATA));
    DWORD papers = DWORD(image.At<ULONGLONG>(option + MDL_SLOT_PAPERS));
    EXPECT_EQ(image.At<LONG>(option + MDL_SLOT_COUNT), 3);
    // Three papers of 2 bytes take 6, and the command text follows at once without padding.
    EXPECT_EQ(image.At<ULONGLONG>(option + MDL_OPTION_COMMAND), papers + 6u);
    EXPECT_EQ(image.At<WORD>(papers + 4), mdltest::Code("IDS_PAPERSIZE_LEGAL"));
    // Everything written after the array stands 2 bytes off a multiple of 8, and
    // still relocates.
    EXPECT_EQ(option % 8, (papers + 6) % 8);
    EXPECT_NE(option % 8, 0u);
    ASSERT_TRUE(MdlRelocateImage(image.bytes, image.size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MdlGetLink(image.bytes + option, MDL_OPTION_COMMAND))), "T1");
}

// ---- Rules ----

TEST(ImageTest, RuleLinksIntoTheObjectAreaAreTaggedAndTheRuleListIsPlain) {
    Image image;
    BuildText(&image, mdltest::Fixture("sample.mdl"));
    DWORD first = DWORD(image.At<ULONGLONG>(15928));
    ASSERT_NE(first, 0u);
    // Rules stand back to back and link by plain offset, without the tag that their links into the
    // object area carry.
    EXPECT_EQ(image.At<ULONGLONG>(first + MDL_RULE_NEXT), first + MDL_RULE_SIZE);
    ULONGLONG disable = image.At<ULONGLONG>(first + MDL_RULE_DISABLE);  // Judge 3
    ASSERT_EQ(disable & 0xF, 1u);
    DWORD program = DWORD(disable >> 4);
    DWORD end = program;
    while (!(image.At<WORD>(end) == 3 && image.At<WORD>(end + 2) == 10)) end += 4;
    // Operands come before their operator: copies, 2 and the comparison make three, sort, 0 and
    // the comparison another three, and the final or is the seventh.
    EXPECT_EQ((end - program) / 4, 7u);  // copies >= 2, sort != 0, ||: seven operations before the end
    // Only the low 16 bits of this field are the setting's key, so the rest is masked off.
    EXPECT_EQ(image.At<ULONGLONG>(first + MDL_RULE_KEY) & 0xFFFF, WORD(Setting("QDV_dmPaperSize").key));
    // The last rule ends the list.
    DWORD last = first;
    while (image.At<ULONGLONG>(last + MDL_RULE_NEXT)) last = DWORD(image.At<ULONGLONG>(last + MDL_RULE_NEXT));
    // Four steps from the first rule to the last: the sample gives five rules, stored without
    // gaps.
    EXPECT_EQ(last, first + 4 * MDL_RULE_SIZE);
}

TEST(ImageTest, AChainSharedByARuleAndAnAlertActionIsDecodedOnce) {
    Image image;
    BuildText(&image, mdltest::Fixture("sample.mdl"));
    DWORD rule = DWORD(image.At<ULONGLONG>(15928));
    // These offsets are collected while the fields still hold them; relocation replaces them with
    // addresses.
    ULONGLONG stored = image.At<ULONGLONG>(rule + MDL_RULE_ACTIONS1);  // Transact 1
    DWORD alert = DWORD(image.At<ULONGLONG>(rule + MDL_RULE_ALERTS) >> 4);
    DWORD alertAction = DWORD(image.At<ULONGLONG>(alert + MDL_ALERT_ACTIONS) >> 4);
    // The rule and the alert action hold the same stored link, so relocation reaches this chain by
    // two ways.
    EXPECT_EQ(image.At<ULONGLONG>(alertAction + MDL_ALERT_ACTION_GROUPS), stored);
    ASSERT_TRUE(MdlRelocateImage(image.bytes, image.size));
    const BYTE* group = MdlGetLink(image.bytes + rule, MDL_RULE_ACTIONS1);
    // Decoding drops the four tag bits and adds the start of the image.
    EXPECT_EQ(group, image.bytes + (stored >> 4));
    EXPECT_EQ(MdlGetLink(image.bytes + alertAction, MDL_ALERT_ACTION_GROUPS), group);
    // Both entries of the chain, each link decoded once: the second follows the first.
    const BYTE* second = MdlGetLink(group, MDL_GROUP_NEXT);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, group + MDL_GROUP_SIZE);
    EXPECT_EQ(MdlGetLink(second, MDL_GROUP_NEXT), nullptr);
    // Its second group runs Action 2: the preset dialog, then the copies.
    const BYTE* action = MdlGetLink(second, MDL_GROUP_ACTIONS);
    EXPECT_EQ(MdlGet<SHORT>(action, MDL_ACTION_TARGET_KIND), 1);
    // The target is compared by item number here, while nodes and rules name a setting by its key.
    EXPECT_EQ(MdlGet<WORD>(MdlGetLink(action, MDL_ACTION_NEXT), MDL_ACTION_TARGET), Setting("QDV_dmCopies").itemId);
}

}  // namespace
