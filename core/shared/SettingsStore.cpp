// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/SettingsStore.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvale {

namespace {

// Texts are read into a buffer of this size that keeps room for the terminating NUL, so a stored
// text of this length or longer is not read.
constexpr uint32_t kTextBuffer = 260;

constexpr const char* kAccelTableName = "AccelTable";

// The names are the lookup keys of values already stored. If one is changed, the old value is no
// longer found and the default takes its place.
constexpr const char* kLastViewName = "MainFrame.LastView";
constexpr const char* kFolderName = "MainFrame.Folder";
constexpr const char* kViewBarWidthName = "MainFrame.ViewBar Width";
constexpr const char* kWindowWidthName = "MainFrame.Window Width";
constexpr const char* kWindowSizeName = "MainFrame.Window Size";
constexpr const char* kSizeTypeName = "MainFrame.Size Type";
constexpr const char* kShowViewBarName = "MainFrame.Show ViewBar";

// Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12. GetU16 reverses it.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t GetU32(const uint8_t* p)
{
    // The casts come before the shifts because a plain uint8_t is promoted to int, where a shift
    // by 24 can reach the sign bit. The bytes 2C 01 00 00 give 300.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Merges several lambdas into one visitor. The using line puts their call operators into one
// overload set, and std::visit compiles only if each alternative of SettingRef finds a match, so a
// new alternative must be handled in both Encode and Decode.
template <class... F> struct Overload : F...
{
    using F::operator()...;
};
// Deduces the base types from the lambdas in the braces, since lambda types cannot be written out.
template <class... F> Overload(F...) -> Overload<F...>;

// The stored form of a setting's current value.
std::vector<uint8_t> Encode(const SettingRef& ref)
{
    std::vector<uint8_t> out;
    std::visit(Overload{
                   [&](bool* v) { out.push_back(*v ? 1 : 0); },
                   [&](int32_t* v) { PutU32(out, static_cast<uint32_t>(*v)); },
                   [&](uint32_t* v) { PutU32(out, *v); },
                   [&](std::string* v) { out.assign(v->begin(), v->end()); },
                   [&](RectL* v) {
                       // This order fixes the stored layout; Decode reads the sides back at
                       // offsets 0, 4, 8 and 12.
                       for (int32_t x : {v->left, v->top, v->right, v->bottom})
                           PutU32(out, static_cast<uint32_t>(x));
                   },
                   [&](std::vector<int32_t>* v) {
                       for (int32_t x : *v)
                           PutU32(out, static_cast<uint32_t>(x));
                   },
               },
               ref);
    return out;
}

// Takes the value back from a buffer of Encode's size.
void Decode(const SettingRef& ref, const std::vector<uint8_t>& in)
{
    const uint8_t* p = in.data();
    std::visit(Overload{
                   [&](bool* v) { *v = p[0] != 0; },
                   [&](int32_t* v) { *v = static_cast<int32_t>(GetU32(p)); },
                   [&](uint32_t* v) { *v = GetU32(p); },
                   [&](std::string*) {},
                   [&](RectL* v) {
                       v->left = static_cast<int32_t>(GetU32(p));
                       v->top = static_cast<int32_t>(GetU32(p + 4));
                       v->right = static_cast<int32_t>(GetU32(p + 8));
                       v->bottom = static_cast<int32_t>(GetU32(p + 12));
                   },
                   [&](std::vector<int32_t>* v) {
                       // The element count comes from the variable and not from the store, so the
                       // vector must have its full size before a read.
                       for (size_t i = 0; i < v->size(); ++i)
                           (*v)[i] = static_cast<int32_t>(GetU32(p + 4 * i));
                   },
               },
               ref);
}

void ReadSetting(Registry& reg, const std::string& key, const SettingEntry& entry)
{
    // Texts take their own path because their length varies, while the path below reads into a
    // buffer of fixed size. Decode therefore leaves texts alone.
    if (auto* text = std::get_if<std::string*>(&entry.value)) {
        ReadText(reg, key, entry.name, **text);
        return;
    }
    // Encoding the current value gives both the default bytes and the size to read. If the read
    // fails, these bytes are what gets stored, and Decode then returns the same value.
    std::vector<uint8_t> buffer = Encode(entry.value);
    QueryOrInitValue(reg, key, entry.name, buffer.data(), static_cast<uint32_t>(buffer.size()), entry.type);
    Decode(entry.value, buffer);
}

} // namespace

bool QueryOrInitValue(Registry& reg, const std::string& key, const std::string& name, void* buffer,
                      uint32_t size, uint32_t type)
{
    // A null buffer would turn the read into a length query that always succeeds.
    uint8_t none = 0;
    // QueryValue gets a copy to change, because size is needed again when the default is written
    // back.
    uint32_t length = size;
    if (reg.QueryValue(key, name, nullptr, buffer ? buffer : &none, &length) == 0)
        return true;
    reg.SetValue(key, name, type, buffer, size);
    return false;
}

bool ReadText(Registry& reg, const std::string& key, const std::string& name, std::string& text)
{
    char buffer[kTextBuffer];
    // At most 259 bytes are asked for. strnlen below stays within the length read, so a text
    // stored without a NUL is handled as well.
    uint32_t length = kTextBuffer - 1;
    if (reg.QueryValue(key, name, nullptr, buffer, &length) != 0)
        return false;
    // The text ends at a stored terminator, as one written with its NUL has it.
    text.assign(buffer, ::strnlen(buffer, length));
    return true;
}

void ReadSettings(Registry& reg, const std::string& key, std::span<const SettingEntry> entries)
{
    // The batch is a named object so that it lives to the end of the function and spans all the
    // reads, including the defaults they write back.
    const Registry::Batch batch(reg);
    reg.CreateKey(key);
    for (const SettingEntry& entry : entries)
        ReadSetting(reg, key, entry);
}

void WriteSetting(Registry& reg, const std::string& key, const SettingEntry& entry)
{
    const std::vector<uint8_t> data = Encode(entry.value);
    reg.SetValue(key, entry.name, entry.type, data.data(), static_cast<uint32_t>(data.size()));
}

void WriteSettings(Registry& reg, const std::string& key, std::span<const SettingEntry> entries)
{
    const Registry::Batch batch(reg);
    for (const SettingEntry& entry : entries)
        WriteSetting(reg, key, entry);
}

std::vector<uint8_t> EncodeShortcutTable(const AccelTable& table)
{
    std::vector<uint8_t> out;
    out.reserve(table.size() * 6);
    for (const AccelEntry& e : table) {
        out.push_back(e.fVirt);
        // A zero byte pads the flags to two bytes, which puts key at offset 2 and cmd at offset 4.
        // Flags 0x09, key 0x43 and cmd 300 become 09 00 43 00 2C 01.
        out.push_back(0);
        PutU16(out, e.key);
        PutU16(out, e.cmd);
    }
    return out;
}

AccelTable DecodeShortcutTable(const uint8_t* data, size_t length)
{
    // Integer division drops an incomplete entry at the end: 13 bytes give two entries and the
    // last byte is ignored.
    AccelTable table(length / 6);
    for (size_t i = 0; i < table.size(); ++i) {
        const uint8_t* p = data + 6 * i;
        table[i] = AccelEntry{p[0], GetU16(p + 2), GetU16(p + 4)};
    }
    return table;
}

bool LoadShortcutTable(Registry& reg, AccelTable& table)
{
    reg.CreateKey(kRootKey);
    uint32_t longest = 0;
    reg.QueryMaxValueLength(kRootKey, &longest);
    // With no values under the key, longest stays 0. One byte is still allocated so that data() is
    // a real address, while length stays 0.
    std::vector<uint8_t> buffer(std::max<uint32_t>(longest, 1));
    uint32_t length = longest;
    uint32_t type = REG_BINARY;
    if (reg.QueryValue(kRootKey, kAccelTableName, &type, buffer.data(), &length) != 0)
        return false;
    table = DecodeShortcutTable(buffer.data(), length);
    return true;
}

void SaveShortcutTable(Registry& reg, const AccelTable& table)
{
    const std::vector<uint8_t> data = EncodeShortcutTable(table);
    reg.SetValue(kRootKey, kAccelTableName, REG_BINARY, data.data(), static_cast<uint32_t>(data.size()));
}

std::string SettingsFailureNotice::Take(const RegistryFailure& failure)
{
    const std::string file = failure.file.string();
    const std::string reason = " (" + file + ": " + FormatSystemError(failure.error) + ")";
    if (failure.kind == RegistryFailure::Read) {
        // A read failure is told only while nothing has been told at all. After a write failure
        // the result is empty, even if no read failure was ever reported.
        if (m_readTold || m_writeTold)
            return {};
        m_readTold = true;
        return "Settings could not be read, defaults are in use" + reason;
    }
    if (m_writeTold)
        return {};
    m_writeTold = true;
    // A write failure after a read failure still gets its own message, which then covers both. So
    // at most two messages come from one object: read first, then write.
    const std::string what =
        m_readTold ? "Settings could not be read or saved" : "Settings could not be saved";
    if (failure.error == EWOULDBLOCK)
        return what + ": another process holds the lock on " + file;
    return what + reason;
}

WindowLayout ReadWindowLayout(Registry& reg, const RectL& windowRect, int32_t clientWidth)
{
    WindowLayout l;
    const Registry::Batch batch(reg);
    reg.CreateKey(kRootKey);
    ReadSetting(reg, kRootKey, {kSizeTypeName, REG_BINARY, &l.sizeType});
    // The current rectangle is the default and stays in place when the size type is not 0, as the
    // stored one is then not read.
    l.windowSize = windowRect;
    if (l.sizeType == 0) {
        ReadSetting(reg, kRootKey, {kWindowSizeName, REG_BINARY, &l.windowSize});
        l.applyWindowSize = true;
    }
    // These defaults depend on each other, so the order matters. A client width of 1000 gives a
    // bar of 200; if the store holds 300 instead, the default for the window width becomes 700.
    l.viewBarWidth = clientWidth / 5;
    ReadSetting(reg, kRootKey, {kViewBarWidthName, REG_DWORD, &l.viewBarWidth});
    l.windowWidth = clientWidth - l.viewBarWidth;
    ReadSetting(reg, kRootKey, {kWindowWidthName, REG_DWORD, &l.windowWidth});
    ReadSetting(reg, kRootKey, {kLastViewName, REG_BINARY, &l.lastView});
    ReadSetting(reg, kRootKey, {kFolderName, REG_DWORD, &l.folder});
    return l;
}

void WriteWindowLayout(Registry& reg, const WindowLayout& layout, bool viewBarShown)
{
    // SettingRef holds pointers to non-const, so the const parameters are copied to variables that
    // the entries can point at.
    WindowLayout l = layout;
    bool shown = viewBarShown;
    const Registry::Batch batch(reg);
    WriteSetting(reg, kRootKey, {kLastViewName, REG_BINARY, &l.lastView});
    WriteSetting(reg, kRootKey, {kShowViewBarName, REG_BINARY, &shown});
    if (shown) {
        WriteSetting(reg, kRootKey, {kViewBarWidthName, REG_DWORD, &l.viewBarWidth});
        WriteSetting(reg, kRootKey, {kWindowWidthName, REG_DWORD, &l.windowWidth});
        WriteSetting(reg, kRootKey, {kFolderName, REG_DWORD, &l.folder});
    }
    WriteSetting(reg, kRootKey, {kWindowSizeName, REG_BINARY, &l.windowSize});
    WriteSetting(reg, kRootKey, {kSizeTypeName, REG_BINARY, &l.sizeType});
}

} // namespace corvale
