// The set-up's table of the list rewrites the feature dialogs do.
#include "ui/setup/inst_list_rewrites.h"

namespace {

// The rewrites in force before the feature dialogs are handed in: none.
constexpr InstListRewrites kNoListRewrites = {
    [](SettingsContext*) {},
    [](SettingsContext*) {},
    [](SettingsContext*) {},
    [](SettingsContext*) {},
    [](SettingsContext*, int) {},
};

InstListRewrites g_listRewrites = kNoListRewrites;

}  // namespace

void InstSetListRewrites(const InstListRewrites* rewrites) { g_listRewrites = rewrites ? *rewrites : kNoListRewrites; }

const InstListRewrites& InstGetListRewrites(void) { return g_listRewrites; }
