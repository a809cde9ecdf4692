// The test dialog module: only resources (the dialogs of the window-system tests).
extern "C" __attribute__((visibility("default"))) int TestDialogModule() { return 1; }
