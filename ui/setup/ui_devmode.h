// DEVMODE work of the interface module shared by its entries and the set-up services.
#pragma once

#include "common/settings/settings.h"

// Merges a DEVMODE into a destination by the smaller sizes: null destination -1; null
// reference: the source's dmSize + dmDriverExtra bytes copied, 1. Otherwise the
// destination takes dmSpecVersion and dmSize from whichever of reference and source has
// the smaller dmSize (the reference when strictly smaller), dmDriverVersion and
// dmDriverExtra from whichever has the smaller dmDriverExtra, then the copy
// (DmCopyDevmode); 1 when it copied anything, else 0.
int UiMergeDevmodeBySize(const void* source, const void* reference, void* destination);
