// The printer's forms matched against a DEVMODE's paper, and whether the model has a
// paper for a form. The spooler's standard forms have no form of 210.9 mm by 297.4 mm
// (which would match a paper of 211.1 mm); they stand in paper-size order, so A4 is
// the ninth of them.
#include "tests/ui/sheet_fixture.h"

namespace {

constexpr SHORT kA4Index = DMPAPER_A4;  // dmPaperSize of the standard A4 form

class FormsTest : public uitest::SheetTest {
protected:
    // Sizes are tenths of a millimetre, as DEVMODE holds them, while forms use thousandths: the A4
    // width is 2100 here and 210000 in a FORM_INFO_1W. A value can be set without its flag in
    // fields, to show that it is then ignored.
    static DEVMODEW Devmode(DWORD fields, SHORT width, SHORT length, SHORT paperSize = 0, const char16_t* name = u"") {
        DEVMODEW dm{};
        dm.dmSize = sizeof dm;
        dm.dmFields = fields;
        dm.dmPaperWidth = width;
        dm.dmPaperLength = length;
        dm.dmPaperSize = paperSize;
        // dmFormName has 32 elements; stopping after 31 leaves the last one zero from dm{} as the
        // terminator.
        for (int i = 0; name[i] && i < 31; ++i) dm.dmFormName[i] = name[i];
        return dm;
    }
    // Takes thousandths of a millimetre and makes the whole sheet imageable. A failed ASSERT_TRUE
    // leaves just this helper, so the calling test goes on.
    void AddForm(const std::u16string& name, LONG cx, LONG cy) {
        std::u16string n = name;
        FORM_INFO_1W form{FORM_USER, n.data(), {cx, cy}, {0, 0, cx, cy}};
        ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
    }
    // The array from UiEnumForms belongs to the caller, who releases it with GlobalFree.
    // dmPaperSize counts forms from 1, so the result is also the index of the last form.
    DWORD FormCount() {
        DWORD count = 0;
        FORM_INFO_1W* forms = UiEnumForms(printer_, &count);
        EXPECT_NE(forms, nullptr);
        if (forms) GlobalFree(forms);
        return count;
    }
    static std::u16string Name(const WCHAR* text) { return text; }
};

TEST_F(FormsTest, APaperWithinAMillimetreOfAFormTakesTheForm) {
    AddForm(u"Near A4", 210900, 297400);
    const DWORD nearA4 = FormCount();  // the form added last
    // The second row is exactly the size of Near A4 (210900 by 297400 is 2109 by 2974), yet A4 is
    // expected: the earlier form with both sides within 1.0 mm is taken, not the closest one. The
    // last row is 18 tenths off the A4 width and so gets past A4.
    const struct {
        SHORT width, length;
        SHORT paperSize;  // expected
        const char16_t* form;
        SHORT newWidth, newLength;
    } cases[] = {
        {2100, 2970, kA4Index, u"A4", 2100, 2970},
        {2109, 2974, kA4Index, u"A4", 2100, 2970},     // 0.9 mm and 0.4 mm from A4
        {2091, 2960, kA4Index, u"A4", 2100, 2970},     // 0.9 mm and 1.0 mm the other way
        {2118, 2978, SHORT(nearA4), u"Near A4", 2109, 2974},  // 1.8 mm from A4, 0.9 mm from the user form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
        // Index 1 is no row's expected result, so the check on dmPaperSize shows that the size
        // overrides the index and rewrites it.
        DEVMODEW dm = Devmode(DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE, c.width, c.length, 1);
        UiFormMatch match{};
        EXPECT_EQ(UiMatchDevmodeForm(printer_, &dm, &match), UI_FORM_FOUND);
        EXPECT_EQ(dm.dmPaperSize, c.paperSize);
        EXPECT_EQ(dm.dmPaperWidth, c.newWidth);
        EXPECT_EQ(dm.dmPaperLength, c.newLength);
        EXPECT_TRUE(dm.dmFields & DM_FORMNAME);
        EXPECT_EQ(Name(dm.dmFormName), c.form);
        EXPECT_EQ(Name(match.name), c.form);
        // pName points into the match itself, so a plain copy of a UiFormMatch would still point
        // at the first one's name.
        EXPECT_EQ(match.form.pName, match.name);
        EXPECT_EQ(match.form.Size.cx, LONG(c.newWidth) * 100);
    }
}

TEST_F(FormsTest, APaperOfNoFormIsACustomSizeEvenWhenThePaperSizeNamesAForm) {
    // 2111 is 11 tenths from A4's 2100, just past the 1.0 mm limit, and neither the exact length
    // nor the valid index 9 rescues the match.
    DEVMODEW dm = Devmode(DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE, 2111, 2970, kA4Index);
    UiFormMatch match{};
    // A leftover character shows that the call itself empties the name for a custom size.
    match.name[0] = u'x';
    EXPECT_EQ(UiMatchDevmodeForm(printer_, &dm, &match), UI_FORM_CUSTOM);
    EXPECT_EQ(match.form.Flags, 0u);
    EXPECT_EQ(match.form.Size.cx, 211100);
    EXPECT_EQ(match.form.Size.cy, 297000);
    EXPECT_EQ(match.form.ImageableArea.left, 0);
    EXPECT_EQ(match.form.ImageableArea.top, 0);
    EXPECT_EQ(match.form.ImageableArea.right, 211100);
    EXPECT_EQ(match.form.ImageableArea.bottom, 297000);
    EXPECT_EQ(match.form.pName, match.name);
    EXPECT_EQ(Name(match.name), u"");
    EXPECT_FALSE(dm.dmFields & DM_FORMNAME);
}

TEST_F(FormsTest, ThePaperIndexOrElseTheExactFormNameChoosesTheForm) {
    const SHORT count = SHORT(FormCount());
    // An index from 1 to count is enough by itself; the name is tried when the index is out of
    // range. With count + 1 and the name A4, the name matches and dmPaperSize becomes 9. Where
    // nothing matches, dmPaperSize keeps the value it came with.
    const struct {
        DWORD fields;
        SHORT width, length, paperSize;
        const char16_t* name;
        int result;
        SHORT paperSizeAfter;
    } cases[] = {
        {DM_PAPERSIZE, 0, 0, 1, u"", UI_FORM_FOUND, 1},
        {DM_PAPERSIZE, 0, 0, count, u"", UI_FORM_FOUND, count},
        {DM_PAPERSIZE, 0, 0, 0, u"", UI_FORM_NONE, 0},
        {DM_PAPERSIZE, 0, 0, SHORT(count + 1), u"", UI_FORM_NONE, SHORT(count + 1)},
        {DM_PAPERSIZE | DM_FORMNAME, 0, 0, 0, u"A4", UI_FORM_FOUND, kA4Index},
        {DM_PAPERSIZE | DM_FORMNAME, 0, 0, SHORT(count + 1), u"A4", UI_FORM_FOUND, kA4Index},
        {DM_PAPERSIZE | DM_FORMNAME, 0, 0, 0, u"a4", UI_FORM_NONE, 0},  // names compare case-sensitively
        {DM_FORMNAME, 0, 0, 0, u"A4 ", UI_FORM_NONE, 0},
        {DM_FORMNAME, 0, 0, 3, u"", UI_FORM_NONE, 3},                  // the index counts only with its field
        // A width without a length (or a size of 0) leaves the choice to the other fields.
        {DM_PAPERWIDTH | DM_PAPERSIZE, 2111, 0, 2, u"", UI_FORM_FOUND, 2},
        {DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE, 2111, 0, 2, u"", UI_FORM_FOUND, 2},
        {0, 2100, 2970, kA4Index, u"A4", UI_FORM_NONE, kA4Index},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fields << std::dec << " " << c.paperSize << " "
                                        << testkit::Utf8(c.name));
        DEVMODEW dm = Devmode(c.fields, c.width, c.length, c.paperSize, c.name);
        UiFormMatch match{};
        EXPECT_EQ(UiMatchDevmodeForm(printer_, &dm, &match), c.result);
        EXPECT_EQ(dm.dmPaperSize, c.paperSizeAfter);
        EXPECT_EQ(match.form.pName, match.name);
    }
}

TEST_F(FormsTest, ALongFormNameIsCutToEachField) {
    std::u16string name = u"A form whose name is longer than the field";  // 42 characters
    AddForm(name, 100000, 100000);
    DEVMODEW dm = Devmode(DM_PAPERSIZE, 0, 0, SHORT(FormCount()));
    UiFormMatch match{};
    ASSERT_EQ(UiMatchDevmodeForm(printer_, &dm, &match), UI_FORM_FOUND);
    // 31 characters and a terminator fill dmFormName, while the match keeps 35, so the two names
    // of one long-named form differ and cannot be compared with each other.
    EXPECT_EQ(Name(dm.dmFormName), name.substr(0, 31));
    EXPECT_EQ(Name(match.name), name.substr(0, 35));
    EXPECT_EQ(dm.dmPaperWidth, 1000);
}

TEST_F(FormsTest, WithoutFormsNothingMatches) {
    DEVMODEW dm = Devmode(DM_PAPERSIZE, 0, 0, 1);
    UiFormMatch match{};
    EXPECT_EQ(UiMatchDevmodeForm(nullptr, &dm, &match), UI_FORM_NONE);
    EXPECT_EQ(match.form.pName, match.name);
    // The odd starting value shows that a failed enumeration leaves count untouched, so a caller
    // has to test the pointer and not the count.
    DWORD count = 77;
    EXPECT_EQ(UiEnumForms(nullptr, &count), nullptr);
    EXPECT_EQ(count, 77u);
}

TEST_F(FormsTest, ABuiltInFormFitsWhenTheModelHasAPaperOfItsSizeOrLarger) {
    SettingsContext* ctx = Keep(0, STG_MODE_UI);
    ASSERT_NE(ctx, nullptr);
    // The largest paper of the demo model.
    LONG largest[2] = {0, 0};
    // Largest means by area, and both sides come from the same option.
    for (const BYTE* option = MdlGetNodeData(8, ctx, nullptr); option; option = MdlOptionNext(option))
        if (MdlPageWidth(option) * MdlPageLength(option) > largest[0] * largest[1])
            largest[0] = MdlPageWidth(option), largest[1] = MdlPageLength(option);
    ASSERT_GT(largest[0], 0);
    const LONG w = largest[0] * 100, l = largest[1] * 100;
    // The slack is one thousandth of a millimetre a side: w + 1 fits and w + 2 does not, even when
    // the length is exact. The model's papers limit the built-in forms here; the user and printer
    // rows are ten times larger on both sides and still fit.
    const struct {
        DWORD flags;
        LONG cx, cy;
        BOOL fits;
    } cases[] = {
        {FORM_BUILTIN, w, l, TRUE},
        {FORM_BUILTIN, w + 1, l + 1, TRUE},  // within a micrometre
        {FORM_BUILTIN, w + 2, l, FALSE},
        {FORM_BUILTIN, w, l + 2, FALSE},
        {FORM_BUILTIN, 1000, 1000, TRUE},  // a larger paper takes it
        {FORM_USER, w * 10, l * 10, TRUE},  // a user's form always fits
        {FORM_PRINTER, w * 10, l * 10, TRUE},
    };
    for (const auto& c : cases) {
        UiFormMatch match{};
        match.form = {c.flags, match.name, {c.cx, c.cy}, {0, 0, c.cx, c.cy}};
        EXPECT_EQ(UiFormFitsModelPaper(&match, ctx), c.fits) << c.flags << " " << c.cx << " x " << c.cy;
    }
    EXPECT_FALSE(UiFormFitsModelPaper(nullptr, ctx));
}

}  // namespace
