// The bridge to the job-control module "Jarlo64.DLL": its link per context, sessions
// for the context's printer, the copies of job information between the module and the
// settings items, and the one-shot query of the settings module.
#pragma once

#include "common/settings/settings.h"
#include "interfaces/jarlo_api.h"

// The link of a context to the module: empty, loaded (module, entries and table) or
// open (a session as well). Kept in the SettingsState, made on the first open.
struct JcLink {
    HMODULE module;
    HANDLE session;
    PFN_JCGetInterface getInterface;
    PFN_JCDisposeInterface disposeInterface;
    JcInterface* table;
    WORD version;  // the interface version asked for last
};

// Events of the dispatcher.
enum : DWORD {
    JC_EVENT_READ = 0x100,               // in the open session: the masked types into their items
    JC_EVENT_WRITE = 0x200,              // in the open session: the masked items to the module
    JC_EVENT_CLEAR = 0x400,              // in the open session: the masked items emptied and sent
    JC_EVENT_BEGIN = 0x10004,            // link and session opened and left open
    JC_EVENT_BEGIN_READ_ALL = 0x10010,   // opened, every type read, user-code state cleared
    JC_EVENT_END = 0x20008,              // session and link closed
    JC_EVENT_END2 = 0x20020,             // the same
    JC_EVENT_CLEAR_USER_CODE = 0x30001,  // the user-code state bytes cleared
    JC_EVENT_JOB_COMMANDS = 0x30040,     // a session of its own: the masked types read
    JC_EVENT_EXTENDED_COMMANDS = 0x30080,  // a session of its own: the masked items written
};

// The information types of the job-control module. A session event (JcSendEvent) is
// named by a type's code too: a removed connection sends the job's types and the
// authentication user name and password, a deleted printer the device types, and a
// user name cleared by a sheet or a batch key the user name's.
enum JcInfoType : DWORD {
    JC_TYPE_USER_CODE = 1,           // item 203
    JC_TYPE_OWNER_NAME = 2,          // item 204
    JC_TYPE_JOB_PASSWORD = 3,        // item 207
    JC_TYPE_USER_ID = 4,             // item 202
    JC_TYPE_DOCUMENT_NAME = 5,       // item 206
    JC_TYPE_TEL_NO = 6,              // item 231
    JC_TYPE_TEL_LINE = 7,            // item 232
    JC_TYPE_STORED_PASSWORD = 8,     // item 208
    JC_TYPE_AUTH_USER_NAME = 9,      // item 1112
    JC_TYPE_AUTH_PASSWORD = 10,      // item 1113
    JC_TYPE_NETWORK_KEY = 11,        // item 1114
    JC_TYPE_DEVICE_LANGUAGE = 256,   // the text "VDLX"
    JC_TYPE_DRIVER_VERSION = 257,    // item 1249
    JC_TYPE_DISPLAY_LANGUAGE = 258,  // item 169
};

// Mask bits of the information types, in the order the types are handled, and the sets
// of them that the driver hands over together.
enum JcInfoMask : DWORD {
    JC_MASK_USER_CODE = 0x0001u,         // type 1, item 203
    JC_MASK_OWNER_NAME = 0x0002u,        // type 2, item 204
    JC_MASK_JOB_PASSWORD = 0x0004u,      // type 3, item 207
    JC_MASK_USER_ID = 0x0008u,           // type 4, item 202
    JC_MASK_DOCUMENT_NAME = 0x0010u,     // type 5, item 206
    JC_MASK_TEL_NO = 0x0020u,            // type 6, item 231
    JC_MASK_TEL_LINE = 0x0040u,          // type 7, item 232
    JC_MASK_STORED_PASSWORD = 0x0080u,   // type 8, item 208
    JC_MASK_DEVICE_LANGUAGE = 0x0100u,   // type 256
    JC_MASK_DRIVER_VERSION = 0x0200u,    // type 257, item 1249
    JC_MASK_DISPLAY_LANGUAGE = 0x0400u,  // type 258, item 169
    JC_MASK_AUTH_USER_NAME = 0x0800u,    // type 9, item 1112
    JC_MASK_AUTH_PASSWORD = 0x1000u,     // type 10, item 1113
    JC_MASK_NETWORK_KEY = 0x2000u,       // type 11, item 1114
    // Types 9-11, only with user authentication (feature 0).
    JC_MASK_AUTHENTICATION = JC_MASK_AUTH_USER_NAME | JC_MASK_AUTH_PASSWORD | JC_MASK_NETWORK_KEY,
    // Types 256-258: the device language, the driver version and the display language.
    JC_MASK_DEVICE_TYPES = JC_MASK_DEVICE_LANGUAGE | JC_MASK_DRIVER_VERSION | JC_MASK_DISPLAY_LANGUAGE,
    // The job's own types: owner, job password, user id, document name, stored password.
    JC_MASK_JOB_TYPES =
        JC_MASK_OWNER_NAME | JC_MASK_JOB_PASSWORD | JC_MASK_USER_ID | JC_MASK_DOCUMENT_NAME | JC_MASK_STORED_PASSWORD,
    // The job's types and the authentication (14494): what a settings file, a sheet and
    // a new context hand over.
    JC_MASK_JOB_SETTINGS = JC_MASK_JOB_TYPES | JC_MASK_AUTHENTICATION,
    // The same with the user code (14495): the information emptied before a DEVMODE
    // leaves, and read once when the user is asked.
    JC_MASK_JOB_INFO = JC_MASK_USER_CODE | JC_MASK_JOB_SETTINGS,
};

// Event 57 of the feature modules: the driver version about to be sent as value 257;
// a module may change the text (at most chars characters with the terminator).
struct JcDriverVersionOffer {
    LPWSTR text;
    int32_t chars;  // 16
};

// Runs one event; 0 for success, else the error of the step that failed.
DWORD JcDispatchEvent(SettingsContext* ctx, DWORD event, DWORD mask);
DWORD JcSendJobCommands(SettingsContext* ctx, DWORD mask);
DWORD JcSendExtendedCommands(SettingsContext* ctx, DWORD mask);
// Behind the job-control switch, which is on in every module.
DWORD JcSendJobCommandsIfEnabled(SettingsContext* ctx, DWORD mask);
DWORD JcSendExtendedCommandsIfEnabled(SettingsContext* ctx, DWORD mask);
// The masked types written to the module in a session of their own (event 0x30080,
// behind the switch): the dispatcher's result, non-zero when the link or the session
// could not be opened.
DWORD JcWriteItemsOnce(SettingsContext* ctx, DWORD mask);
// The items of the masked types read from the printer data under their alternate value
// names (the interface module's read; nothing is read in the other modules). Types
// without an item, and items without an alternate name, are left as they are.
void JcRestoreInfoItems(SettingsContext* ctx, DWORD mask);

// Loads the module and obtains its table: 0, or the loader's error, the last answer
// of JCGetInterface or ERROR_NOT_ENOUGH_MEMORY; a failed open leaves the link empty.
DWORD JcOpenLink(JcLink* link, SettingsContext* ctx);
// Disposes the table and frees the module; the session is not touched. 0.
DWORD JcCloseLink(JcLink* link, SettingsContext* ctx);
// Opens the session for the context's printer (0 when one is open already); 0 or the
// module's error.
DWORD JcOpenSession(SettingsContext* ctx);
// Closes the open session: the module's answer, 0 when none was open.
DWORD JcCloseSession(SettingsContext* ctx);
// Ends the context's session and link and frees the link (when the context goes).
void JcReleaseLink(SettingsContext* ctx);
// The context's link, null before the first open.
JcLink* JcGetLink(SettingsContext* ctx);

// One type from the module into its item; 0 without a session, 0x20000001 for a type
// that is only written or unknown, else the module's answer.
DWORD JcReadItem(SettingsContext* ctx, DWORD type);
// One item to the module; the event 0x400 empties the item first.
DWORD JcWriteItem(SettingsContext* ctx, DWORD type, DWORD event);

// One type read for an outside program, with a load of the module of its own: 1 when a
// value was reported into dst (whose size the type gives: 18 bytes for types 1, 3, 4,
// 7 and 8, 34 for 2 and 5, 130 for 6, else 2), else 0.
BOOL JcQueryPrinterValue(HANDLE printer, DWORD type, DWORD kind, void* dst);
// One type set for an outside program through the module's basic table (version 257),
// with a load of the module of its own; 1 when the module took the value.
BOOL JcSetPrinterValue(HANDLE printer, DWORD type, DWORD kind, const void* value, DWORD size);

// The module's device word (get-value code 9) between the two mode switches; 0 when
// it cannot be read.
DWORD JcQueryDeviceWord(JcInterface* table, HANDLE session);
DWORD JcCallSetMode(JcInterface* table, HANDLE session, DWORD a, DWORD b);
DWORD JcCallGetValue(JcInterface* table, HANDLE session, DWORD code, void* buffer);
