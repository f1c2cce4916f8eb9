// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegFile.h"

#include "platform/RegType.h"

#include <map>
#include <optional>
#include <unordered_map>

namespace corvale {

namespace {

constexpr size_t kLineWidth = 80;

// ASCII letters only, whatever the locale: bytes of other characters pass unchanged, so they
// compare with regard to case.
char FoldChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = FoldChar(c);
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return s.substr(0, n);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1 to maxDigits hex digits and nothing else.
std::optional<uint32_t> ParseHexNumber(std::string_view s, size_t maxDigits)
{
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Callers allow at most 8 digits, so the shift drops no digit: "2a" gives 2, then 2 * 16 +
        // 10 = 42.
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
}

// What may follow a value on its line: blanks, then optionally a comment.
bool IsLineEnd(std::string_view rest)
{
    rest = TrimLeft(rest);
    return rest.empty() || rest.front() == ';';
}

// A quoted string starting at s[pos] == '"'. \\ and \" are escapes; any other backslash stands
// for itself, as hand-written paths often have it. pos ends after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view s, size_t& pos)
{
    std::string out;
    size_t i = pos + 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return out;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[i + 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return std::nullopt;
}

std::string_view StripKeyPath(std::string_view path)
{
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return path;
}

// Holds the state of a single parse. Keys and values are appended and not removed from their
// vectors before Finish, so positions kept in the maps and in m_current stay valid. Run uses that
// state up, so an object serves one call.
class Parser
{
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    RegParseResult Run()
    {
        // Empty or blank text is an empty hive without damage, though it has no header.
        if (TrimAll(m_text))
            return {};
        std::string_view line;
        if (NextLine(line)) {
            if (line.substr(0, 3) == "\xEF\xBB\xBF")
                line.remove_prefix(3);
            // A missing header marks the file damaged, but the line is still read as content, so a
            // key on the first line is not lost.
            if (!EqualsNoCase(TrimRight(TrimLeft(line)), "REGEDIT4")) {
                Bad();
                Line(line);
            }
        }
        while (NextLine(line))
            Line(line);
        return Finish();
    }

private:
    struct WorkKey
    {
        RegKey key;
        std::vector<bool> valueLive;
        std::unordered_map<std::string, size_t> index; // folded name -> values position
        bool live = true;
    };

    static bool TrimAll(std::string_view s)
    {
        for (char c : s)
            if (!IsBlank(c) && c != '\r' && c != '\n')
                return false;
        return true;
    }

    // Lines end at LF, and one CR before it is dropped. A last line without LF still counts; m_pos
    // then passes the end of the text, hence the >= test.
    bool NextLine(std::string_view& line)
    {
        if (m_pos >= m_text.size())
            return false;
        size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos)
            end = m_text.size();
        line = m_text.substr(m_pos, end - m_pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_pos = end + 1;
        ++m_lineNo;
        return true;
    }

    // The next line, only when it can continue hex data (it starts with a hex digit).
    bool NextContinuation(std::string_view& line)
    {
        size_t savedPos = m_pos, savedNo = m_lineNo;
        std::string_view next;
        if (NextLine(next)) {
            next = TrimLeft(next);
            // Sections, values and comments start with [, ", @ or ;, none of them a hex digit, so
            // a value cut short does not swallow the line after it.
            if (!next.empty() && HexDigit(next.front()) >= 0) {
                line = next;
                return true;
            }
        }
        m_pos = savedPos;
        m_lineNo = savedNo;
        return false;
    }

    // Only the first call counts. For a hex value spread over lines the number is that of the last
    // line taken, not of the one with the name.
    void Bad()
    {
        if (!m_damaged) {
            m_damaged = true;
            m_firstBad = m_lineNo;
        }
    }

    void Line(std::string_view line)
    {
        std::string_view t = TrimLeft(line);
        if (t.empty() || t.front() == ';')
            return;
        if (t.front() == '[')
            Section(t);
        else if (t.front() == '"' || t.front() == '@')
            Value(t);
        else
            Bad();
    }

    void Section(std::string_view t)
    {
        // The last bracket closes the section, so a path may hold one itself: [a]b] names a]b.
        size_t close = t.rfind(']');
        if (close == std::string_view::npos || !IsLineEnd(t.substr(close + 1))) {
            Bad();
            // Values after an unreadable section must not land in the key before it.
            m_current = kNone;
            m_inDeleted = false;
            return;
        }
        std::string_view inner = t.substr(1, close - 1);
        bool erase = !inner.empty() && inner.front() == '-';
        if (erase)
            inner.remove_prefix(1);
        inner = StripKeyPath(inner);
        m_current = kNone;
        m_inDeleted = erase;
        if (inner.empty()) {
            Bad();
            return;
        }
        if (erase)
            EraseTree(Fold(inner));
        else
            m_current = FindOrAddKey(inner);
    }

    // Marks the key and everything below it dead and takes them out of m_byPath. Naming the path
    // again later adds a fresh, empty key at the end rather than reviving this one.
    void EraseTree(const std::string& folded)
    {
        auto mark = [this](auto it) {
            m_keys[it->second].live = false;
            return m_byPath.erase(it);
        };
        if (auto it = m_byPath.find(folded); it != m_byPath.end())
            mark(it);
        // Every path below lies in [folded + "\", folded + "]"), ']' following '\'.
        auto it = m_byPath.lower_bound(folded + '\\');
        // For x\ab this takes in x\ab\c but not its sibling x\abc, whose next character sorts
        // after ']'.
        auto end = m_byPath.lower_bound(folded + ']');
        while (it != end)
            it = mark(it);
    }

    // A section that repeats a path goes on filling the earlier key, which keeps its position and
    // first spelling.
    size_t FindOrAddKey(std::string_view path)
    {
        auto [it, added] = m_byPath.try_emplace(Fold(path), m_keys.size());
        if (added) {
            m_keys.emplace_back();
            m_keys.back().key.path = std::string(path);
        }
        return it->second;
    }

    void Value(std::string_view t)
    {
        std::string name;
        size_t pos = 1;
        if (t.front() == '"') {
            pos = 0;
            auto quoted = ParseQuoted(t, pos);
            if (!quoted) {
                Bad();
                return;
            }
            name = std::move(*quoted);
        }
        std::string_view rest = TrimLeft(t.substr(pos));
        if (rest.empty() || rest.front() != '=') {
            Bad();
            return;
        }
        rest = TrimLeft(rest.substr(1));

        RegValue value;
        value.name = std::move(name);
        bool erase = false;
        // Parsed before the key is checked, because hex data may run over several lines: under a
        // deleted key these must be consumed too, or they would be taken for bad lines.
        if (!ParseData(rest, value, erase)) {
            Bad();
            return;
        }
        if (m_current == kNone) {
            // Values under a deleted key mean nothing; values before any key break the file.
            if (!m_inDeleted)
                Bad();
            return;
        }
        if (erase)
            EraseValue(m_keys[m_current], value.name);
        else
            StoreValue(m_keys[m_current], std::move(value));
    }

    bool ParseData(std::string_view rest, RegValue& value, bool& erase)
    {
        if (!rest.empty() && rest.front() == '"') {
            size_t pos = 0;
            auto text = ParseQuoted(rest, pos);
            if (!text || !IsLineEnd(rest.substr(pos)))
                return false;
            value.type = REG_SZ;
            // The bytes of the text only; no terminating NUL is added.
            value.data.assign(text->begin(), text->end());
            return true;
        }
        if (!rest.empty() && rest.front() == '-') {
            erase = true;
            return IsLineEnd(rest.substr(1));
        }
        if (StartsWithNoCase(rest, "dword:")) {
            rest.remove_prefix(6);
            size_t end = rest.find(';');
            auto v = ParseHexNumber(TrimRight(rest.substr(0, end)), 8);
            if (!v)
                return false;
            value.type = REG_DWORD;
            // Least significant byte first on any host: dword:0000002a is stored as 2a 00 00 00.
            for (int i = 0; i < 4; ++i)
                value.data.push_back(static_cast<uint8_t>(*v >> (8 * i)));
            return true;
        }
        if (StartsWithNoCase(rest, "hex:")) {
            value.type = REG_BINARY;
            return ParseHexData(rest.substr(4), value.data);
        }
        if (StartsWithNoCase(rest, "hex(")) {
            size_t close = rest.find(')');
            if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
                return false;
            // For "hex(7):" close is 5 and the type is the one digit from position 4. Any number
            // of up to 8 digits is kept, known type or not.
            auto type = ParseHexNumber(rest.substr(4, close - 4), 8);
            if (!type)
                return false;
            value.type = *type;
            return ParseHexData(rest.substr(close + 2), value.data);
        }
        return false;
    }

    // Byte list after "hex:", continued on the following lines while a line ends in a backslash.
    bool ParseHexData(std::string_view first, std::vector<uint8_t>& data)
    {
        std::string joined;
        std::string_view part = first;
        for (;;) {
            part = TrimRight(part.substr(0, part.find(';')));
            if (part.empty() || part.back() != '\\') {
                joined += part;
                break;
            }
            part.remove_suffix(1);
            joined += part;
            if (!NextContinuation(part))
                return false; // cut off inside the value
        }
        // A comma at the end is accepted, as is an empty list, which gives no bytes; an empty
        // entry between two commas is refused.
        std::string_view list = joined;
        while (!list.empty()) {
            size_t comma = list.find(',');
            std::string_view token = TrimRight(TrimLeft(list.substr(0, comma)));
            auto byte = ParseHexNumber(token, 2);
            if (!byte)
                return false;
            data.push_back(static_cast<uint8_t>(*byte));
            if (comma == std::string_view::npos)
                break;
            list = TrimLeft(list.substr(comma + 1));
        }
        return true;
    }

    // A name given twice keeps its first position and spelling and takes the later type and data.
    // An erased name has left the index, so it comes back as a new value at the end.
    static void StoreValue(WorkKey& k, RegValue value)
    {
        auto [it, added] = k.index.try_emplace(Fold(value.name), k.key.values.size());
        if (added) {
            k.key.values.push_back(std::move(value));
            k.valueLive.push_back(true);
            return;
        }
        RegValue& old = k.key.values[it->second];
        old.type = value.type;
        old.data = std::move(value.data);
    }

    static void EraseValue(WorkKey& k, const std::string& name)
    {
        auto it = k.index.find(Fold(name));
        if (it == k.index.end())
            return;
        k.valueLive[it->second] = false;
        k.index.erase(it);
    }

    RegParseResult Finish()
    {
        RegParseResult result;
        result.damaged = m_damaged;
        result.firstBadLine = m_firstBad;
        for (WorkKey& w : m_keys) {
            if (!w.live)
                continue;
            RegKey key;
            key.path = std::move(w.key.path);
            for (size_t i = 0; i < w.key.values.size(); ++i)
                if (w.valueLive[i])
                    key.values.push_back(std::move(w.key.values[i]));
            result.hive.keys.push_back(std::move(key));
        }
        return result;
    }

    static constexpr size_t kNone = static_cast<size_t>(-1);

    std::string_view m_text;
    size_t m_pos = 0;
    size_t m_lineNo = 0;
    bool m_damaged = false;
    size_t m_firstBad = 0;
    std::vector<WorkKey> m_keys;
    std::map<std::string, size_t> m_byPath; // folded path -> m_keys position, live keys only
    size_t m_current = kNone;
    bool m_inDeleted = false;
};

void AppendQuoted(std::string& out, std::string_view s)
{
    out += '"';
    for (size_t start = 0;;) {
        const size_t special = s.find_first_of("\\\"", start);
        if (special == std::string_view::npos) {
            out.append(s.substr(start));
            break;
        }
        out.append(s.substr(start, special - start));
        out += '\\';
        out += s[special];
        start = special + 1;
    }
    out += '"';
}

// A line break would split the quoted text, and data with a NUL is kept exactly by the hex form;
// such strings are written as hex(1).
bool IsQuotable(const std::vector<uint8_t>& data)
{
    for (uint8_t b : data)
        if (b == 0 || b == '\r' || b == '\n')
            return false;
    return true;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Lower-case hexadecimal with at least minDigits digits, as printf's %0*x.
void AppendHexNumber(std::string& out, uint32_t v, int minDigits)
{
    char digits[8];
    int n = 0;
    // Digits come out lowest first and are then copied backwards. At least one is written, so 0
    // gives "0"; 8 is enough for 32 bits, and minDigits must not exceed it.
    do {
        digits[n++] = kHexDigits[v & 0xF];
        v >>= 4;
    } while (v != 0 || n < minDigits);
    while (n > 0)
        out += digits[--n];
}

// The byte list of a value whose line began at lineStart in out, wrapped at 80 columns.
void AppendHexWrapped(std::string& out, size_t lineStart, const std::vector<uint8_t>& data)
{
    size_t onLine = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        bool last = i + 1 == data.size();
        // A byte that is not the last is followed by ",", and the line may then need its "\".
        size_t need = last ? 2 : 4;
        // A full continuation line holds 25 bytes: with 24 on it the length is 2 + 24 * 3 = 74,
        // and 4 more fit; with 25 it is 77, and 81 is too many. The first byte of a line is never
        // wrapped, so a long name can make its line exceed the width.
        if (onLine > 0 && out.size() - lineStart + need > kLineWidth) {
            out += "\\\r\n";
            lineStart = out.size();
            out += "  ";
            onLine = 0;
        }
        out += kHexDigits[data[i] >> 4];
        out += kHexDigits[data[i] & 0xF];
        if (!last)
            out += ',';
        ++onLine;
    }
    out += "\r\n";
}

void AppendValue(std::string& out, const RegValue& v)
{
    const size_t lineStart = out.size();
    if (v.name.empty())
        out += '@';
    else
        AppendQuoted(out, v.name);
    out += '=';
    if (v.type == REG_SZ && IsQuotable(v.data)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size()));
        out += "\r\n";
        return;
    }
    // Data of another length cannot be shown as a dword without loss and goes out as hex(4).
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t d = static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
                     static_cast<uint32_t>(v.data[2]) << 16 | static_cast<uint32_t>(v.data[3]) << 24;
        out += "dword:";
        AppendHexNumber(out, d, 8);
        out += "\r\n";
        return;
    }
    if (v.type == REG_BINARY) {
        out += "hex:";
    } else {
        out += "hex(";
        AppendHexNumber(out, v.type, 1);
        out += "):";
    }
    AppendHexWrapped(out, lineStart, v.data);
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

bool IsStorableName(std::string_view name)
{
    // The length 3 is given because the set contains a NUL, at which a plain C string would end.
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

namespace {

// A handful of values is quicker to scan than to hash.
constexpr size_t kScanLimit = 8;

} // namespace

// The pointer holds until values is next changed in size. Up to kScanLimit values the index is not
// touched; it catches up on the first search beyond that.
RegValue* RegKey::FindValue(std::string_view name)
{
    if (values.size() <= kScanLimit) {
        for (RegValue& v : values)
            if (EqualsNoCase(v.name, name))
                return &v;
        return nullptr;
    }
    const std::string folded = Fold(name);
    for (int pass = 0; pass < 2; ++pass) {
        if (m_indexed > values.size()) {
            m_index.clear();
            m_indexed = 0;
        }
        for (; m_indexed < values.size(); ++m_indexed)
            m_index.try_emplace(Fold(values[m_indexed].name), m_indexed);
        auto it = m_index.find(folded);
        if (it == m_index.end())
            return nullptr;
        if (it->second < values.size() && EqualsNoCase(values[it->second].name, name))
            return &values[it->second];
        // Changed behind the index's back: build it again.
        m_index.clear();
        m_indexed = 0;
    }
    return nullptr;
}

const RegValue* RegKey::FindValue(std::string_view name) const
{
    return const_cast<RegKey*>(this)->FindValue(name);
}

bool RegKey::SetValue(std::string_view name, uint32_t type, const std::vector<uint8_t>& data)
{
    if (RegValue* v = FindValue(name)) {
        if (v->type == type && v->data == data)
            return false;
        v->type = type;
        v->data = data;
        return true;
    }
    values.push_back(RegValue{std::string(name), type, data});
    return true;
}

bool RegKey::EraseValue(std::string_view name)
{
    RegValue* v = FindValue(name);
    if (!v)
        return false;
    values.erase(values.begin() + (v - values.data()));
    // The values behind the erased one moved down by one, so every stored position after it is
    // off.
    m_index.clear();
    m_indexed = 0;
    return true;
}

void RegHive::Unindex() const
{
    m_index.clear();
    m_implied.clear();
    m_indexed = 0;
}

// Enters the key under its own path, and that path with each ancestor in m_implied: a\b\c adds
// a\b\c, a\b and a, though a and a\b may have no key of their own.
void RegHive::IndexKey(size_t position) const
{
    const std::string folded = Fold(StripKeyPath(keys[position].path));
    m_index.try_emplace(folded, position);
    // A path already known brought its ancestors in with it.
    for (std::string_view p = folded; !p.empty();) {
        if (!m_implied.emplace(p).second)
            break;
        const size_t cut = p.rfind('\\');
        if (cut == std::string_view::npos)
            break;
        p = p.substr(0, cut);
    }
}

void RegHive::Index() const
{
    // Only keys appended since the last call are added; a shorter vector forces a full rebuild.
    if (m_indexed > keys.size())
        Unindex();
    for (; m_indexed < keys.size(); ++m_indexed)
        IndexKey(m_indexed);
}

RegKey* RegHive::FindKey(std::string_view path)
{
    path = StripKeyPath(path);
    const std::string folded = Fold(path);
    for (int pass = 0; pass < 2; ++pass) {
        Index();
        auto it = m_index.find(folded);
        if (it == m_index.end())
            return nullptr;
        if (it->second < keys.size() && EqualsNoCase(StripKeyPath(keys[it->second].path), path))
            return &keys[it->second];
        Unindex();
    }
    return nullptr;
}

const RegKey* RegHive::FindKey(std::string_view path) const
{
    return const_cast<RegHive*>(this)->FindKey(path);
}

bool RegHive::KeyExists(std::string_view path) const
{
    Index();
    // With a\b as the only key, a exists here too, though FindKey finds nothing for it.
    return m_implied.count(Fold(StripKeyPath(path))) > 0;
}

RegKey& RegHive::CreateKey(std::string_view pathIn, bool* created)
{
    // A copy, because pathIn may view a path inside keys, which the insertions below move.
    const std::string path(StripKeyPath(pathIn));
    if (RegKey* k = FindKey(path))
        return *k;
    size_t at = keys.size();
    if (size_t cut = path.rfind('\\'); cut != std::string::npos) {
        const std::string parent = path.substr(0, cut);
        // Missing ancestors are made first, except the topmost: for R\a\b this adds R\a but no key
        // R.
        if (parent.find('\\') != std::string::npos)
            CreateKey(parent, created);
        // After the last key of the parent's subtree, so that the file reads as a tree. Only a new
        // key pays for this walk.
        for (size_t i = keys.size(); i-- > 0;) {
            const std::string& p = keys[i].path;
            // The backslash test keeps a\bc out of the subtree of a\b. The new key goes to the end
            // when no key of the subtree is found.
            if (StartsWithNoCase(p, parent) && (p.size() == parent.size() || p[parent.size()] == '\\')) {
                at = i + 1;
                break;
            }
        }
    }
    // Only ever set to true: the caller must start it as false.
    if (created)
        *created = true;
    RegKey key;
    key.path = path;
    // Positions after the new key move one on; an index that is not whole is built again instead.
    if (at < keys.size() && m_indexed == keys.size()) {
        // With a key inserted at 2, the ones at 2 and 3 move to 3 and 4. m_implied holds paths,
        // not positions, and needs no shift.
        for (auto& [folded, position] : m_index)
            if (position >= at)
                ++position;
        RegKey& added = *keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), std::move(key));
        IndexKey(at);
        m_indexed = keys.size();
        return added;
    }
    if (at < keys.size())
        Unindex();
    return *keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), std::move(key));
}

RegParseResult ParseRegFile(std::string_view text)
{
    return Parser(text).Run();
}

std::string FormatRegFile(const RegHive& hive)
{
    // Room for the whole text at once: a hive may be megabytes.
    size_t estimate = 16;
    for (const RegKey& k : hive.keys) {
        // Six characters per key are its brackets and two line ends, and three per byte cover
        // "ff,". A value's line may still need more; the string then just grows.
        estimate += k.path.size() + 6;
        for (const RegValue& v : k.values)
            estimate += v.name.size() + 3 * v.data.size() + 24;
    }
    std::string out;
    out.reserve(estimate);
    out += "REGEDIT4\r\n\r\n";
    for (const RegKey& k : hive.keys) {
        out += '[';
        out += k.path;
        out += "]\r\n";
        for (const RegValue& v : k.values)
            AppendValue(out, v);
        out += "\r\n";
    }
    return out;
}

} // namespace corvale
