// The compact choice blocks of the private DEVMODE. The capability block (item 703)
// tells which of the small choice codes of the request block (item 702) the printer
// offers; it is published with every output DEVMODE together with an emptied request
// block. A request block that an outside program marked is decoded into settings when
// a DEVMODE is merged.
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

// Decodes a marked request block of the DEVMODE (the driver's layout of 1236 bytes;
// any other DEVMODE is left alone) into settings written back into that DEVMODE:
// operation 2 the defaults, 3 the installed options, 4 both with the printer data,
// any other the codes (the context keeps its own DEVMODE then). 1, or 0 when memory
// runs out or the device query fails.
int UiApplyCompactChoiceBlock(SettingsContext* ctx, void* devmode);
// Sets an item of the choice item list and answers its bit of the change mask; 0 and
// nothing set for any other item.
DWORD UiSetChoiceItem(SettingsContext* ctx, WORD itemId, LONG value);
// Runs the model's actions of every choice item whose bit is in the mask.
void UiRunChoiceItemActions(SettingsContext* ctx, DWORD mask);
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
