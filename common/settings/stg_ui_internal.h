// Pieces of the string decoration that its tests reach directly.
#pragma once

#include "common/settings/settings.h"

namespace stgui {

// A custom-size limit (1200-dpi units) as shown: in the display unit with one decimal
// (metric) or two (inch); a metric text ending in "0" loses its decimal ("90.0": "90").
void FormatLimit(SettingsContext* ctx, LONG dots, LPWSTR out, int cch);
// The format with its first "%s" replaced by first and its second by second ("%%" is
// a "%"), into out of cch characters, cut to fit.
void FillPlaceholders(LPCWSTR format, LPCWSTR first, LPCWSTR second, LPWSTR out, int cch);

}  // namespace stgui
