// The text of a settings item, for the tests of the job strings.
#pragma once

#include <string>

#include "common/settings/settings.h"

namespace rtest {

inline std::u16string ItemText(SettingsContext* ctx, WORD id) {
    WCHAR text[STG_TEXT_CCH] = {};
    StgReadItemText(ctx, StgFindItem(ctx, id), text);
    return text;
}

}  // namespace rtest
