// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/RuleFile.h"

#include "core/conn/AddressText.h"
#include "core/conn/TimeText.h"
#include "core/shared/TextCatalogs.h"
#include "platform/AtomicFile.h"

#include <cstdlib>

namespace corvale {
namespace {

// Tokens of the common catalog.
constexpr CommonText kTcpToken = CommonText::Tcp;
constexpr CommonText kUdpToken = CommonText::Udp;
constexpr CommonText kAnyProtocolToken = CommonText::AnyProtocol;
constexpr CommonText kAnyValueToken = CommonText::AnyValue;
constexpr CommonText kSeparatorToken = CommonText::FieldSeparator;

constexpr const char* kAlarm = "Alarm";
constexpr const char* kClose = "Close";
constexpr const char* kLineEnd = "\r\n";

const std::string& Token(CommonText index)
{
    return CommonTexts()[index];
}

// RuleAny and any value other than the two named protocols get the token for any protocol.
const std::string& ProtocolToken(int32_t protocol)
{
    switch (protocol) {
    case RuleTcp:
        return Token(kTcpToken);
    case RuleUdp:
        return Token(kUdpToken);
    default:
        return Token(kAnyProtocolToken);
    }
}

// The separator follows the last field of a line too: NextField recognises a field only by the
// separator behind it, so without it the action would be read back as empty.
void AppendField(std::string& line, const std::string& field)
{
    line += field;
    line += Token(kSeparatorToken);
}

// The order of the fields is the file format: ParseRuleLine takes them by position, so a change
// here needs the same change there. Unused values are written as the any token rather than left
// out, which keeps the later fields in place.
void AppendRuleLine(std::string& text, const ConnRule& rule)
{
    const std::string& any = Token(kAnyValueToken);
    AppendField(text, ProtocolToken(rule.protocol));
    AppendField(text, rule.useLocalAddr ? AddressText(RuleLocalAddress(rule)) : any);
    // Rules hold ports in network order, while the file shows them as host-order decimal numbers.
    AppendField(text, rule.useLocalPort ? std::to_string(HostPort(rule.localPort)) : any);
    AppendField(text, rule.useRemoteAddr ? AddressText(RuleRemoteAddress(rule)) : any);
    AppendField(text, rule.useRemotePort ? std::to_string(HostPort(rule.remotePort)) : any);
    AppendField(text, rule.useState ? StateName(rule.state) : any);
    AppendField(text, rule.action == ActionAlarm ? kAlarm : kClose);
    text += kLineEnd;
}

// The text before the next separator; the rest continues just after its semicolon, so that the
// next field keeps the separator's blank in front. With no separator left the field is empty and
// the rest stays as it is.
std::string_view NextField(std::string_view& rest)
{
    const size_t pos = rest.find(Token(kSeparatorToken));
    if (pos == std::string_view::npos)
        return {};
    const std::string_view field = rest.substr(0, pos);
    rest.remove_prefix(pos + 1);
    return field;
}

// Searches for the token instead of comparing the whole field, because every field but the first
// still has the separator's blank in front.
bool IsAnyValue(std::string_view field)
{
    return field.find(Token(kAnyValueToken)) != std::string_view::npos;
}

// Removes blanks inside the text as well as around it, including the one that NextField leaves in
// front.
std::string WithoutBlanks(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (char c : field) {
        if (c != ' ')
            text += c;
    }
    return text;
}

// An address or port field: "*", an empty field and "N/A" leave the value unused.
bool ValueText(std::string_view field, std::string& text)
{
    if (IsAnyValue(field))
        return false;
    text = WithoutBlanks(field);
    return !text.empty() && text != NotApplicableText();
}

// An IPv6 text that does not read as one gives the all-ones IPv4 value, as a malformed IPv4 text.
bool ReadAddress(std::string_view field, bool& use, IpAddress& addr)
{
    std::string text;
    if (!ValueText(field, text))
        return false;
    use = true;
    addr = AddressFromText(text);
    return true;
}

// An unused field leaves use and port untouched, so the rule keeps its initial values for them.
void ReadPort(std::string_view field, bool& use, uint32_t& port)
{
    std::string text;
    if (ValueText(field, text)) {
        use = true;
        port = NetPort(uint16_t(std::atoi(text.c_str())));
    }
}

// Takes the fields strictly in the order AppendRuleLine writes them. Each NextField call moves
// rest on by one field, so it has to be made even when the value turns out unused. On a line that
// ends early, NextField gives empty fields, and the missing addresses and ports stay unused.
void ParseRuleLine(std::string_view line, ConnRuleList& list)
{
    ConnRule rule;
    std::string_view rest = line;

    const std::string_view protocol = NextField(rest);
    // The first field has no blank in front, so it is compared whole; a text that is neither token
    // reads as any protocol.
    if (protocol == Token(kTcpToken))
        rule.protocol = RuleTcp;
    else if (protocol == Token(kUdpToken))
        rule.protocol = RuleUdp;
    else
        rule.protocol = RuleAny;

    // One variable serves both ends: it is stored in the rule only after ReadAddress has set it
    // anew, so the local address cannot slip into the remote one.
    IpAddress addr;
    if (ReadAddress(NextField(rest), rule.useLocalAddr, addr))
        SetRuleLocalAddress(rule, addr);
    ReadPort(NextField(rest), rule.useLocalPort, rule.localPort);
    if (ReadAddress(NextField(rest), rule.useRemoteAddr, addr))
        SetRuleRemoteAddress(rule, addr);
    ReadPort(NextField(rest), rule.useRemotePort, rule.remotePort);

    const std::string_view state = NextField(rest);
    if (!IsAnyValue(state)) {
        rule.useState = true;
        rule.state = StateNumber(WithoutBlanks(state));
    }

    const std::string_view action = NextField(rest);
    // Any text but "Alarm", an empty field included, gives ActionClose; the any token keeps the
    // rule's initial action.
    if (!IsAnyValue(action))
        rule.action = WithoutBlanks(action) == kAlarm ? ActionAlarm : ActionClose;

    list.push_back(rule);
}

} // namespace

std::string FormatRules(const ConnRuleList& list, bool isMonitor, std::time_t now)
{
    const std::tm tm = LocalTime(now);
    std::string text = "List: ";
    text += isMonitor ? "Monitor" : "Filter";
    text += kLineEnd;
    text += "Generated on " + HeaderDate(tm) + " at " + HeaderTime(tm) + " by Corvale";
    text += kLineEnd;
    text += kLineEnd;
    for (const ConnRule& rule : list)
        AppendRuleLine(text, rule);
    return text;
}

void ParseRules(std::string_view text, ConnRuleList& list)
{
    list.clear();
    const std::string& separator = Token(kSeparatorToken);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Without a further line feed end is npos, and substr then takes all that is left as the
        // last line.
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            text.remove_prefix(end + 1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
        }
        // Lines without a separator, such as "List: Monitor" and the blank line, are passed over.
        // The header is therefore not read back, and the list does not tell for which page it was
        // written.
        if (line.find(separator) != std::string_view::npos)
            ParseRuleLine(line, list);
    }
}

int ReadRules(const std::string& path, ConnRuleList& list)
{
    std::string text;
    if (const int error = ReadRegularFile(path, text))
        return error;
    // ParseRules empties the list first, so it may run only once the file has been read. A
    // readable file without rule lines gives an empty list and 0.
    ParseRules(text, list);
    return 0;
}

int WriteRules(const std::string& path, const ConnRuleList& list, bool isMonitor)
{
    // The whole text is built in memory before the file is touched.
    return WriteFileAtomically(path, FormatRules(list, isMonitor, std::time(nullptr)));
}

} // namespace corvale
