// One call of a driver-API handle, as far as the common library keeps anything for
// its length: the settings INI path of the call's context is worked out on the
// first request of the call and handed out again for the rest of it.
#pragma once

#include "common/modeldata/modeldata.h"

// The beginning of an outermost call forgets what the thread kept, so a call sees
// whatever changed before it began; a call made inside a call of the same context
// (the driver's own nesting) shares what the outer call kept, one of another
// context keeps its own. Each begin is matched by one end.
void CmnBeginApiCall(SettingsContext* ctx);
void CmnEndApiCall(void);

// A call for the length of a scope.
class CmnApiCall {
public:
    explicit CmnApiCall(SettingsContext* ctx) { CmnBeginApiCall(ctx); }
    ~CmnApiCall() { CmnEndApiCall(); }
    CmnApiCall(const CmnApiCall&) = delete;
    CmnApiCall& operator=(const CmnApiCall&) = delete;
};
