// The GDI tests' fixture module: only resources.
extern "C" __attribute__((visibility("default"))) int GdiFixtureModule() { return 1; }
