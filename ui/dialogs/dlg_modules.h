// The interface module's services, set once the module is loaded: the common library's
// calls back into the module, the feature modules' handlers, and the feature dialogs
// and engine entries that the dialog engine and the set-up call through their tables.
#pragma once

// Hands the module's copy of the common library the module's own services (its
// DEVMODE merge and the commands run after a change), which it calls where the other
// modules use their least forms; gives the feature modules their dialog hooks, event
// and command handlers; hands the engine and the set-up the feature dialogs they call,
// and the set-up the engine's entries it calls.
void UiSetCommonServices(void);
