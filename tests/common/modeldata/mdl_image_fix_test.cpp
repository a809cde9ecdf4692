// Relocation of images from outside: a cache file can hold anything, so every
// link, count, text, program and chain is checked before the image is used. Each
// case spoils one thing of a good image and must be refused.
#include <functional>

#include "tests/common/modeldata/mdl_test_util.h"

namespace {

using mdltest::Setting;

// A stored (unrelocated) image of the sample description.
class StoredImage {
public:
    // If the text does not compile, bytes_ stays null and size_ stays 0, so a test asserts on
    // bytes() before it reads or changes the image.
    explicit StoredImage(const std::string& text) {
        ModelCompileUnit* unit = mdltest::CompileBytes(text);
        if (unit) bytes_ = MdlMakeImage(unit, &size_);
    }
    ~StoredImage() {
        if (bytes_) GlobalFree(bytes_);
    }
    // The object owns its block and frees it with GlobalFree; a copy would free the same block a
    // second time.
    StoredImage(const StoredImage&) = delete;
    StoredImage& operator=(const StoredImage&) = delete;

    BYTE* bytes() const { return bytes_; }
    DWORD size() const { return size_; }
    template <class T>
    T Get(DWORD offset) const {
        return MdlGet<T>(bytes_, offset);
    }
    template <class T>
    void Set(DWORD offset, T value) {
        // Copied byte by byte because a field may stand at an address that is not a multiple of
        // its size. The caller keeps the offset and the value inside the image.
        std::memcpy(bytes_ + offset, &value, sizeof value);
    }
    // A stored link is a 64-bit offset from the start of the image, and 0 means there is none.
    // This holds only before relocation, which puts addresses in the same fields.
    DWORD Link(DWORD offset) const { return DWORD(Get<ULONGLONG>(offset)); }
    // A tagged link keeps its offset above four low bits that hold the tag 1: offset 16000 is
    // stored as 16000 * 16 + 1 = 256001, and shifting right by 4 gives 16000 again.
    DWORD Tagged(DWORD offset) const { return DWORD(Get<ULONGLONG>(offset) >> 4); }
    // Walks the list from its head at header offset 40 and compares both key and variant, since a
    // setting and its variants share one key.
    DWORD Node(const char* symbol, SHORT variant = 0) const {
        SHORT key = SHORT(Setting(symbol).key);
        for (DWORD n = Link(40); n; n = Link(n + MDL_NODE_NEXT))
            if (Get<SHORT>(n + MDL_NODE_KEY) == key && Get<SHORT>(n + MDL_NODE_VARIANT) == variant) return n;
        // The cases below use the result without a check, so a setting they name has to be in the
        // sample; 0 would send their writes into the header.
        return 0;
    }
    // Needs a list that has a node and still ends in 0. After a case has closed the list into a
    // loop, this would not return.
    DWORD LastNode() const {
        DWORD n = Link(40);
        while (Link(n + MDL_NODE_NEXT)) n = Link(n + MDL_NODE_NEXT);
        return n;
    }
    DWORD FirstRule() const { return Link(15928); }

private:
    BYTE* bytes_ = nullptr;
    DWORD size_ = 0;
};

std::string Sample() { return mdltest::Fixture("sample.mdl"); }

TEST(ImageCheckTest, GoodImagesRelocate) {
    StoredImage sample(Sample());
    ASSERT_NE(sample.bytes(), nullptr);
    // Relocation changes the block in place, so one image is good for one call.
    EXPECT_TRUE(MdlRelocateImage(sample.bytes(), sample.size()));
    StoredImage demo(testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
    ASSERT_NE(demo.bytes(), nullptr);
    EXPECT_TRUE(MdlRelocateImage(demo.bytes(), demo.size()));
}

TEST(ImageCheckTest, AnImageWithAnyOneFaultIsRefused) {
    // The fault text only labels a failure; the change itself is made by the function, on an image
    // it may alter freely.
    struct Case {
        const char* fault;
        std::function<void(StoredImage&)> spoil;
    };
    const Case cases[] = {
        {"link behind the end", [](StoredImage& i) { i.Set<ULONGLONG>(40, i.size() + 8); }},
        {"link into the header", [](StoredImage& i) { i.Set<ULONGLONG>(40, 104); }},
        {"odd link", [](StoredImage& i) { i.Set<ULONGLONG>(i.Node("QDV_dmCopies") + MDL_NODE_DATA, i.Link(i.Node("QDV_dmCopies") + MDL_NODE_DATA) + 1); }},
        {"link into the middle of a record",
         [](StoredImage& i) { i.Set<ULONGLONG>(i.Node("QDV_dmCopies") + MDL_NODE_DATA, i.Link(i.Node("QDV_dmCopies") + MDL_NODE_DATA) + 8); }},
        {"one record reached as two kinds",
         [](StoredImage& i) {
             // Both links stay within the image and hit the start of a real record, so only the
             // two uses of that record as different kinds can give the fault away.
             DWORD sort = i.Node("QDV_qdmFuncSelectSort");
             i.Set<ULONGLONG>(i.Node("QDV_dmCopies") + MDL_NODE_COMMANDS, i.Link(sort + MDL_NODE_DATA));
         }},
        {"data on a kind that has none",
         [](StoredImage& i) { i.Set<WORD>(i.Node("QDV_dmCopies") + MDL_NODE_KIND, 3); }},
        {"node list that loops", [](StoredImage& i) { i.Set<ULONGLONG>(i.LastNode() + MDL_NODE_NEXT, i.Link(40)); }},
        {"node that links to itself", [](StoredImage& i) { i.Set<ULONGLONG>(i.LastNode() + MDL_NODE_NEXT, i.LastNode()); }},
        {"option list that loops",
         [](StoredImage& i) {
             // An option's link to the next one is its first field, which is why the walk below
             // reads it at the record's own offset.
             DWORD first = i.Link(i.Node("QDV_dmPaperSize") + MDL_NODE_DATA);
             DWORD last = first;
             while (i.Link(last)) last = i.Link(last);
             i.Set<ULONGLONG>(last, first);
         }},
        {"rule list that runs back", [](StoredImage& i) { i.Set<ULONGLONG>(i.FirstRule() + MDL_RULE_SIZE, i.FirstRule()); }},
        {"rule chain that loops",
         [](StoredImage& i) {
             // The second group of this chain is stored right behind the first, so group +
             // MDL_GROUP_SIZE is its first field, the link onward. Pointing it at the first group
             // closes the chain.
             DWORD group = i.Tagged(i.FirstRule() + MDL_RULE_ACTIONS1);
             i.Set<ULONGLONG>(group + MDL_GROUP_SIZE, ULONGLONG(group) * 16 + 1);
         }},
        {"tagged link without its tag",
         [](StoredImage& i) { i.Set<ULONGLONG>(i.FirstRule() + MDL_RULE_DISABLE, i.Tagged(i.FirstRule() + MDL_RULE_DISABLE)); }},
        {"tagged link off a multiple of 4",
         [](StoredImage& i) {
             DWORD program = i.Tagged(i.FirstRule() + MDL_RULE_DISABLE);
             // The tag is kept correct, so only the position is wrong: a program at 16000 would be
             // stored as 16002 * 16 + 1 = 256033.
             i.Set<ULONGLONG>(i.FirstRule() + MDL_RULE_DISABLE, ULONGLONG(program + 2) * 16 + 1);
         }},
        {"program without its end",
         [](StoredImage& i) {
             // An operation takes 4 bytes, a code word and an operand word, so the scan steps by 4
             // until it meets the end operator.
             DWORD at = i.Tagged(i.FirstRule() + MDL_RULE_DISABLE);
             while (!(i.Get<WORD>(at) == MDL_OP_OPERATOR && i.Get<WORD>(at + 2) == MDL_OPR_END)) at += 4;
             // Only the code word changes. The former end now reads as a constant, and the program
             // runs on into whatever follows it.
             i.Set<WORD>(at, MDL_OP_CONSTANT);
         }},
        {"program that leaves two values",
         [](StoredImage& i) {
             // Offset 8 is the third operation, after two operands. As a comparison it would
             // reduce them to one value; as a constant it adds another, so the program reaches its
             // end with more than one value left.
             DWORD at = i.Tagged(i.FirstRule() + MDL_RULE_DISABLE);
             i.Set<WORD>(at + 8, MDL_OP_CONSTANT);  // the first comparison becomes a third value
         }},
        {"paper count past the end",
         [](StoredImage& i) { i.Set<LONG>(i.Link(i.Node("QDV_dmDefaultSource") + MDL_NODE_DATA) + MDL_SLOT_COUNT, 0x7FFFFFF0); }},
        {"negative paper count",
         [](StoredImage& i) { i.Set<LONG>(i.Link(i.Node("QDV_dmDefaultSource") + MDL_NODE_DATA) + MDL_SLOT_COUNT, -1); }},
        {"paper count without papers",
         [](StoredImage& i) {
             DWORD option = i.Link(i.Node("QDV_dmDefaultSource") + MDL_NODE_DATA);
             // The count keeps its old value and now promises papers that a zero link cannot
             // supply.
             i.Set<ULONGLONG>(option + MDL_SLOT_PAPERS, 0);
         }},
        {"font pairs past the end",
         [](StoredImage& i) { i.Set<LONG>(i.Link(i.Node("QDV_qdmTTFont") + MDL_NODE_DATA) + MDL_FONT_COUNT, 1 << 28); }},
        {"device fonts past the end", [](StoredImage& i) { i.Set<LONG>(15936, 1 << 28); }},
        {"negative cartridge count", [](StoredImage& i) { i.Set<LONG>(15940, -2); }},
        {"unknown script element",
         [](StoredImage& i) { i.Set<ULONGLONG>(i.Link(i.Link(15896) + MDL_BLOCK_THEN) + MDL_ELEMENT_KIND, 9); }},
        {"command text longer than the image",
         [](StoredImage& i) {
             DWORD element = i.Link(i.Link(15904) + MDL_BLOCK_THEN);  // PageEnd: one string element
             // The text starts behind the header, so a length equal to the whole image must run
             // past its end.
             i.Set<ULONGLONG>(element + MDL_ELEMENT_LENGTH, i.size());
         }},
        {"command text without its terminator",
         [](StoredImage& i) {
             DWORD element = i.Link(i.Link(15904) + MDL_BLOCK_THEN);
             // With a length one short, the last character of the text stands where the terminator
             // is expected.
             i.Set<ULONGLONG>(element + MDL_ELEMENT_LENGTH, i.Get<ULONGLONG>(element + MDL_ELEMENT_LENGTH) - 1);
         }},
        {"nested block that leads back up",
         [](StoredImage& i) {
             DWORD block = i.Link(15872);
             // Looks for the first element of the job-start block that holds a nested block;
             // elements are linked through their first field.
             for (DWORD e = i.Link(block + MDL_BLOCK_THEN); e; e = i.Link(e)) {
                 if (i.Get<ULONGLONG>(e + MDL_ELEMENT_KIND) == MDL_ELEMENT_BLOCK) {
                     // The nested block is now the one that contains it, so following it downwards
                     // would never end.
                     i.Set<ULONGLONG>(e + MDL_ELEMENT_NESTED, block);
                     return;
                 }
             }
         }},
        {"version without its terminator",
         [](StoredImage& i) {
             // Fills bytes 0 to 29 and stops before the total size at 32, which stays right and so
             // cannot be the reason for the refusal.
             for (DWORD c = 0; c < 15; ++c) i.Set<WCHAR>(c * 2, u'7');
         }},
        {"total size that is not the image's", [](StoredImage& i) { i.Set<DWORD>(32, i.size() - 2); }},
    };
    for (const Case& c : cases) {
        // A fresh image for each case, so that faults do not add up and hide one another.
        StoredImage image(Sample());
        ASSERT_NE(image.bytes(), nullptr);
        c.spoil(image);
        EXPECT_FALSE(MdlRelocateImage(image.bytes(), image.size())) << c.fault;
    }
}

TEST(ImageCheckTest, TextsThatRunToTheEndAreRefused) {
    // The dependent-module name is the last record: its terminator and padding go.
    StoredImage image("*UIResDLLName: \"ABC\"\n*ExcDepDLLName: \"ABCD\"\n");
    ASSERT_NE(image.bytes(), nullptr);
    // An untouched twin of the same text shows that the refusal below comes from the overwritten
    // bytes and not from the description.
    StoredImage good("*UIResDLLName: \"ABC\"\n*ExcDepDLLName: \"ABCD\"\n");
    EXPECT_TRUE(MdlRelocateImage(good.bytes(), good.size()));
    // "ABCD" takes 8 bytes in UTF-16, so offset 8 is its terminator. The loop fills that and the
    // padding up to the last byte, leaving no zero before the image ends.
    for (DWORD at = image.Link(15864) + 8; at < image.size(); at += 2) image.Set<WCHAR>(at, u'x');
    EXPECT_FALSE(MdlRelocateImage(image.bytes(), image.size()));
}

TEST(ImageCheckTest, ScriptsNestedAsDeepAsTheCompilerAllowsRelocate) {
    std::string text = "*CommandGroup: JobStart {\n";
    // Each round opens a command inside the previous one, and the second loop closes as many
    // again; the font type sits in the innermost.
    for (int i = 0; i < MDL_MAX_SCRIPT_DEPTH; ++i) text += "Command : Always {\n";
    text += "Type : FontType\n";
    for (int i = 0; i < MDL_MAX_SCRIPT_DEPTH; ++i) text += "}\n";
    text += "}\n";
    StoredImage image(text);
    ASSERT_NE(image.bytes(), nullptr);
    ASSERT_TRUE(MdlRelocateImage(image.bytes(), image.size()));
    int depth = 0;
    // After relocation the links are addresses, so the walk goes by pointer. It follows the first
    // element of each block and stops at the first that is not a block.
    for (const BYTE* block = MdlGetLink(image.bytes(), 15872); block; ++depth) {
        const BYTE* element = MdlGetLink(block, MDL_BLOCK_THEN);
        block = MdlGet<ULONGLONG>(element, MDL_ELEMENT_KIND) == MDL_ELEMENT_BLOCK ? MdlGetLink(element, MDL_ELEMENT_NESTED)
                                                                                 : nullptr;
    }
    // The outer JobStart block counts too: with a limit of 3 the walk would pass 4 blocks.
    EXPECT_EQ(depth, MDL_MAX_SCRIPT_DEPTH + 1);
}

}  // namespace
