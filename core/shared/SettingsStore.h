// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace corvale {

// Keys of the settings tree, relative to HKEY_CURRENT_USER.
inline constexpr const char* kRootKey = "Software\\Brimwell\\Corvale\\";
inline constexpr const char* kConnectionsKey = "Software\\Brimwell\\Corvale\\Connections\\";
inline constexpr const char* kStatisticsKey = "Software\\Brimwell\\Corvale\\Statistics\\";
inline constexpr const char* kSystemKey = "Software\\Brimwell\\Corvale\\System\\";
inline constexpr const char* kPingKey = "Software\\Brimwell\\Corvale\\Ping\\";
inline constexpr const char* kTracerKey = "Software\\Brimwell\\Corvale\\Tracer\\";

struct RectL
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const RectL&) const = default;
};

// Reads the value into buffer, which holds the default on entry. When the read fails (missing, or
// longer than size) the buffer is written back under name with type. Returns true when it was read.
bool QueryOrInitValue(Registry& reg, const std::string& key, const std::string& name, void* buffer,
                      uint32_t size, uint32_t type);

// A plain text read (buffer of 260 bytes); false, text unchanged, when it fails.
bool ReadText(Registry& reg, const std::string& key, const std::string& name, std::string& text);

// One stored value bound to the variable that holds it; the variable's value on reading is the
// default. bool is a 1-byte Flag; int32_t an Integer and uint32_t a Colour, both 4 bytes; std::string
// a Text; RectL a Rectangle; a width vector 4 bytes per element (its size fixes the stored size).
using SettingRef = std::variant<bool*, int32_t*, uint32_t*, std::string*, RectL*, std::vector<int32_t>*>;

struct SettingEntry
{
    const char* name;
    uint32_t type; // REG_BINARY, REG_DWORD or REG_SZ
    SettingRef value;
};

// Reads each entry with QueryOrInitValue (texts with ReadText, never written back).
void ReadSettings(Registry& reg, const std::string& key, std::span<const SettingEntry> entries);
void WriteSetting(Registry& reg, const std::string& key, const SettingEntry& entry);
void WriteSettings(Registry& reg, const std::string& key, std::span<const SettingEntry> entries);

// The keyboard shortcut table, 6 bytes an entry when stored as "AccelTable".
struct AccelEntry
{
    uint8_t fVirt = 0; // FVIRTKEY 0x01, FNOINVERT 0x02, FSHIFT 0x04, FCONTROL 0x08, FALT 0x10
    uint16_t key = 0;
    uint16_t cmd = 0;
    bool operator==(const AccelEntry&) const = default;
};
using AccelTable = std::vector<AccelEntry>;

std::vector<uint8_t> EncodeShortcutTable(const AccelTable& table);
AccelTable DecodeShortcutTable(const uint8_t* data, size_t length);
// Replaces table from "AccelTable" when that value can be read; nothing is written back.
bool LoadShortcutTable(Registry& reg, AccelTable& table);
void SaveShortcutTable(Registry& reg, const AccelTable& table);

// Tells the user once that the settings cannot be read or saved: the status-bar text for the first
// failure of each kind, empty for any later one.
class SettingsFailureNotice
{
public:
    std::string Take(const RegistryFailure& failure);

private:
    bool m_readTold = false;
    bool m_writeTold = false;
};

// The window layout values of the root key.
struct WindowLayout
{
    int32_t lastView = 102;
    int32_t folder = 0;
    int32_t viewBarWidth = 0;
    int32_t windowWidth = 0;
    RectL windowSize;
    int32_t sizeType = 0;         // 0 restored, 1 minimised, 2 maximised
    bool applyWindowSize = false; // the stored rectangle is to be applied (size type 0)
};

// Frame creation: reads the layout with the current window rectangle and client width as defaults.
WindowLayout ReadWindowLayout(Registry& reg, const RectL& windowRect, int32_t clientWidth);
// Frame close. The bar's widths and folder are written only while the bar is shown.
void WriteWindowLayout(Registry& reg, const WindowLayout& layout, bool viewBarShown);

} // namespace corvale
