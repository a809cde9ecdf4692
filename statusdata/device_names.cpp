// The names of trays, output bins and device options: the string id of each
// localised name and the value management records use for it.
#include <cstring>
#include <iterator>

#include "statusdata/nol_internal.h"

namespace nol {

namespace {

const DeviceNameRow kInputTrays[] = {
    {"Tray 1", 0, 1500, 3},      {"Tray 2", 0, 1501, 4},          {"Tray 3", 0, 1502, 5},
    {"Tray 4", 0, 1503, 6},      {"Bypass Tray", 0, 1505, 1},     {"Tray 3 (LCT)", 0, 1504, 11},
};

// Devices report the external tray with and without a trailing blank.
const DeviceNameRow kOutputTrays[] = {
    {"Standard Tray", 0, 1600, 1},          {"External Tray", 0, 1601, 34},
    {"External Tray ", 0, 1601, 34},        {"Mailbox Tray 1", 0, 1602, 7},
    {"Mailbox Tray 2", 0, 1603, 8},         {"Mailbox Tray 3", 0, 1604, 9},
    {"Mailbox Tray 4", 0, 1605, 10},        {"Finisher Shift Tray 1", 0, 1607, 35},
    {"Finisher Shift Tray 2", 0, 1608, 36}, {"Left Tray 1", 0, 1609, 38},
    {"Left Tray 2", 0, 1610, 39},
};

const DeviceNameRow kDeviceOptions[] = {
    {nullptr, 143, 1700, 101}, {nullptr, 144, 1702, 102}, {nullptr, 145, 1703, 104}, {nullptr, 150, 1706, 15},
    {nullptr, 149, 1707, 33},  {nullptr, 157, 1708, 3},   {nullptr, 151, 1714, 12},  {nullptr, 152, 1711, 132},
    {nullptr, 153, 1712, 133}, {nullptr, 154, 1713, 134}, {nullptr, 155, 1709, 1},   {nullptr, 156, 1710, 135},
    {nullptr, 161, 1716, 0},   {nullptr, 226, 1717, 203}, {nullptr, 227, 1718, 0},   {nullptr, 228, 1719, 4},
    {nullptr, 264, 1720, 204}, {nullptr, 390, 1721, 0},   {nullptr, 391, 1722, 0},   {nullptr, 392, 1723, 0},
};

}  // namespace

const DeviceNameRow* FindTrayName(NameKind kind, const char* name) {
    if (!name) return nullptr;
    const DeviceNameRow* begin = nullptr;
    const DeviceNameRow* end = nullptr;
    if (kind == NameKind::InputTray) {
        begin = std::begin(kInputTrays);
        end = std::end(kInputTrays);
    } else if (kind == NameKind::OutputTray) {
        begin = std::begin(kOutputTrays);
        end = std::end(kOutputTrays);
    }
    for (const DeviceNameRow* row = begin; row != end; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

const DeviceNameRow* FindOption(DWORD code) {
    for (const DeviceNameRow& row : kDeviceOptions)
        if (row.code == code) return &row;
    return nullptr;
}

}  // namespace nol
