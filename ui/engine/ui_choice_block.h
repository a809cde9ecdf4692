// The capability block of the private DEVMODE (item 703): which of the small choice
// codes of the request block (item 702) the printer offers, published with every
// output DEVMODE together with an emptied request block.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

#define UI_CHOICE_BLOCK_SIZE 32

// A finisher option item and the output-tray codes that stand for its two trays
// (65535: none).
struct FinisherCodeRow {
    WORD item;
    WORD second;
    WORD third;
};

// The capability block into item 703 and 32 zero bytes into item 702; 1, or 0 when
// memory runs out (nothing written then).
int UiBuildCompactChoiceBlock(SettingsContext* ctx);
// The codes of the enabled options of a PickOne item into codes (when given); their
// number, or -1 without such a node, options or enabled option, or at an option
// without a value symbol.
int UiGetEnabledOptionCodes(SettingsContext* ctx, WORD* codes, WORD itemId);
// The same for the output tray (item 53).
int UiGetOutputTrayCodes(SettingsContext* ctx, WORD* codes);
// The first finisher row whose item is not 0 in the settings, else the end row
// (item 0, codes 0).
const FinisherCodeRow* UiFindSetFinisherRow(SettingsContext* ctx);
// Whether the code stands in the third column (selector ' ') or the second (any other
// selector) of the finisher code table.
BOOL UiIsFinisherCode(WORD code, WCHAR selector);
