// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/RuleListEditor.h"

#include "core/conn/AddressText.h"
#include "core/shared/TextCatalogs.h"
#include "platform/IpHelper.h"
#include "platform/Resolver.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace corvale {

namespace {

// Turns the texts of a rule form into connection rules and keeps the list of rules together with
// the texts of its table rows. Add passes the fields to ReadFields, which checks them one by one,
// brings the rule into one standard form and fills the row; only then does Add look for a
// duplicate and insert. Load goes the other way, making rows from finished rules with RuleTexts.
// m_rules and m_rows run in parallel: the same index means the same rule, so each change has to be
// made to both. FieldsOfRow copies a row's texts back into form fields.
constexpr uint32_t kFirstState = MIB_TCP_STATE_CLOSED;
constexpr uint32_t kLastState = MIB_TCP_STATE_DELETE_TCB;
constexpr uint32_t kMaxPort = 0xFFFF;
constexpr int kListenItem = 2; // "", "CLOSED", "LISTEN", ...

constexpr const char* kActionHeading = "Action";
constexpr const char* kPlaySound = "Play sound";
constexpr const char* kClose = "Close";
constexpr const char* kAlarm = "Alarm";

constexpr int kProtocolWidth = 45;
constexpr int kLocalAddressWidth = 75;
constexpr int kLocalPortWidth = 70;
constexpr int kRemoteAddressWidth = 90;
constexpr int kRemotePortWidth = 75;
constexpr int kMonitorStatusWidth = 65;
constexpr int kFilterStatusWidth = 75;
constexpr int kActionWidth = 75;

constexpr const char* kIncorrectData = "Incorrect data";
constexpr const char* kAddressHint =
    "Enter an IPv4 address (such as 10.0.0.1) or an IPv6 address (such as fe80::1), or leave the field "
    "empty for any address.";
constexpr const char* kZoneHint =
    "A rule's address names no interface: leave out the \"%\" and what follows it.";
constexpr const char* kFamilyHint =
    "The local address and the remote address are of two families: no connection has both.";
constexpr const char* kPortHint =
    "Enter a port number from 0 to 65535, or leave the field empty for any port.";
constexpr const char* kProtocolHint = "Choose TCP, UDP or the empty item for any protocol.";
constexpr const char* kStatusHint = "Choose a TCP state, N/A or the empty item for any state.";

// IPv4-mapped IPv6 addresses (::ffff:a.b.c.d): the connections list shows such sockets as IPv4.
constexpr size_t kMappedPrefixSize = 12;
constexpr uint8_t kMappedPrefix[kMappedPrefixSize] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

const std::string& Conn(ConnText index)
{
    return ConnTexts()[index];
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A text of nothing but blanks gives an empty string, which MeansAny then takes as any value.
std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool MeansAny(const std::string& text)
{
    return text.empty() || text == NotApplicableText();
}

// The columns' names in the connections catalog.
constexpr ConnText kFieldNames[] = {ConnText::Protocol,      ConnText::LocalAddress, ConnText::LocalPort,
                                    ConnText::RemoteAddress, ConnText::RemotePort,   ConnText::Status};

// kFieldNames is indexed by the column's value, so its order has to follow RuleColumn. It ends
// with the status, so the action column must not be passed here.
RuleFieldError Incorrect(RuleColumn column, const char* hint)
{
    return {column, Conn(kFieldNames[column]), std::string(kIncorrectData) + "\n" + hint};
}

// One address field: unused when empty or "N/A"; otherwise its address and its text in full form.
bool ReadAddress(const std::string& raw, RuleColumn field, bool& use, IpAddress& addr, std::string& shown,
                 RuleFieldError& error)
{
    const std::string text = Trimmed(raw);
    if (MeansAny(text)) {
        // The field is accepted without setting use or addr, so it puts no condition on the rule;
        // the row keeps "N/A" if that was entered.
        shown = text;
        return true;
    }
    // Tested before the colon, since "fe80::1%eth0" has both and would otherwise get the general
    // address hint instead of the one about the zone.
    if (text.find('%') != std::string::npos) {
        error = Incorrect(field, kZoneHint);
        return false;
    }
    if (text.find(':') != std::string::npos) {
        Ip6Bytes bytes{};
        if (!ParseIp6(text, bytes)) {
            error = Incorrect(field, kAddressHint);
            return false;
        }
        if (std::memcmp(bytes.data(), kMappedPrefix, kMappedPrefixSize) == 0) {
            uint32_t v4 = 0;
            std::memcpy(&v4, bytes.data() + kMappedPrefixSize, sizeof v4);
            addr = IpAddress::V4(v4);
        } else {
            addr = IpAddress::V6(bytes);
        }
    } else {
        // inet_aton stops at a blank and takes what came before it.
        uint32_t v4 = 0;
        if (std::any_of(text.begin(), text.end(), IsBlank) || !ParseDottedAddress(text.c_str(), v4)) {
            error = Incorrect(field, kAddressHint);
            return false;
        }
        addr = IpAddress::V4(v4);
    }
    use = true;
    // The row shows the address as it was understood, not as it was typed.
    shown = AddressText(addr);
    return true;
}

// One port field: unused when empty or "N/A"; otherwise a decimal number, shown without leading zeros.
bool ReadPort(const std::string& raw, RuleColumn field, bool& use, uint32_t& port, std::string& shown,
              RuleFieldError& error)
{
    const std::string text = Trimmed(raw);
    if (MeansAny(text)) {
        shown = text;
        return true;
    }
    uint32_t number = 0;
    for (const char c : text) {
        // Testing number before each further digit keeps it at or below 65535 * 10 + 9 = 655359,
        // so it cannot overflow on long input. Leading zeros do no harm: "000080" gives 80.
        if (c < '0' || c > '9' || number > kMaxPort) {
            error = Incorrect(field, kPortHint);
            return false;
        }
        number = number * 10 + uint32_t(c - '0');
    }
    // Catches a number that only the last digit took over the limit: "70000" leaves the loop as
    // 70000, with no further digit to trigger the test there.
    if (number > kMaxPort) {
        error = Incorrect(field, kPortHint);
        return false;
    }
    use = true;
    port = NetPort(uint16_t(number));
    shown = std::to_string(number);
    return true;
}

bool ReadProtocol(const std::string& text, int32_t& protocol, RuleFieldError& error)
{
    const std::vector<std::string>& items = RuleProtocolItems();
    const auto it = std::find(items.begin(), items.end(), text);
    if (it == items.end()) {
        error = Incorrect(RuleColProtocol, kProtocolHint);
        return false;
    }
    // Runs in the order of RuleProtocolItems, as the position of the item found selects the
    // protocol; the two lists have to change together.
    constexpr int32_t kProtocolOfItem[] = {RuleAny, RuleTcp, RuleUdp};
    protocol = kProtocolOfItem[it - items.begin()];
    return true;
}

bool ReadStatus(const std::string& text, uint32_t& state, RuleFieldError& error)
{
    const std::vector<std::string>& items = RuleStatusItems();
    if (std::find(items.begin(), items.end(), text) == items.end()) {
        error = Incorrect(RuleColStatus, kStatusHint);
        return false;
    }
    state = StateNumber(text);
    return true;
}

// Add's reading of the fields into a rule and the row texts as read; Nothing when every field is empty.
RuleListEditor::AddOutcome ReadFields(const RuleFieldTexts& fields, RulePage page, ConnRule& rule,
                                      RuleRowTexts& row, RuleFieldError& error)
{
    using Outcome = RuleListEditor::AddOutcome;
    // Every cell starts empty, so the ones not filled below show as blank. Only Monitor rows have
    // the action cell.
    row.assign(page == RulePage::Monitor ? RuleColAction + 1 : RuleColAction, std::string());
    if (!ReadProtocol(fields.protocol, rule.protocol, error))
        return Outcome::Refused;
    // Taken before the protocol can be changed further down. That change cannot affect a UDP rule,
    // because its remote fields are never read and so never in use.
    const bool udp = rule.protocol == RuleUdp;

    IpAddress local;
    IpAddress remote;
    // The checks run in column order and stop at the first failure, so error names the first wrong
    // field.
    if (!ReadAddress(fields.localAddr, RuleColLocalAddress, rule.useLocalAddr, local,
                     row[RuleColLocalAddress], error) ||
        !ReadPort(fields.localPort, RuleColLocalPort, rule.useLocalPort, rule.localPort,
                  row[RuleColLocalPort], error))
        return Outcome::Refused;
    if (udp) {
        // Whatever was entered for the remote end of a UDP rule is neither checked nor stored.
        row[RuleColRemoteAddress] = NotApplicableText();
        row[RuleColRemotePort] = NotApplicableText();
    } else if (!ReadAddress(fields.remoteAddr, RuleColRemoteAddress, rule.useRemoteAddr, remote,
                            row[RuleColRemoteAddress], error) ||
               !ReadPort(fields.remotePort, RuleColRemotePort, rule.useRemotePort, rule.remotePort,
                         row[RuleColRemotePort], error)) {
        return Outcome::Refused;
    }
    // Both addresses have to be in use: an unused one keeps the default family V4, so an IPv6
    // address at one end and an empty field at the other would otherwise be refused.
    if (rule.useLocalAddr && rule.useRemoteAddr && local.family != remote.family) {
        error = Incorrect(RuleColRemoteAddress, kFamilyHint);
        return Outcome::Refused;
    }
    uint32_t state = 0;
    if (!ReadStatus(fields.status, state, error))
        return Outcome::Refused;

    // "N/A" means any as an empty field does: a rule of nothing but those would match every connection.
    const bool anyField = rule.protocol != RuleAny || rule.useLocalAddr || rule.useLocalPort ||
                          rule.useRemoteAddr || rule.useRemotePort || state != 0;
    // The action does not count as a field, so choosing only an action adds nothing. This comes
    // after the checks, so a wrong entry is reported rather than taken for an empty form.
    if (!anyField)
        return Outcome::Nothing;

    if (rule.useLocalAddr)
        SetRuleLocalAddress(rule, local);
    if (rule.useRemoteAddr)
        SetRuleRemoteAddress(rule, remote);
    // Only TCP rules look at the remote end.
    if (rule.useRemoteAddr || rule.useRemotePort)
        rule.protocol = RuleTcp;
    // Uses the protocol as settled above: with the protocol left empty and remote port 443, the
    // row shows TCP.
    row[RuleColProtocol] = rule.protocol == RuleAny ? std::string() : ProtocolText(rule.protocol == RuleUdp);

    // UDP rows always carry LISTEN, so that is a UDP rule's state whatever the list shows.
    if (udp)
        state = MIB_TCP_STATE_LISTEN;
    rule.state = state;
    // State 0 stands for any state here, so only another value, or UDP, makes the rule test the
    // state.
    rule.useState = udp || state != 0;
    row[RuleColStatus] = udp ? StateName(state) : fields.status;

    if (page == RulePage::Monitor) {
        // Any choice other than "Close", an empty one included, gives ActionAlarm.
        rule.action = fields.action == kClose ? ActionClose : ActionAlarm;
        row[RuleColAction] = fields.action;
    }
    return Outcome::Added;
}

} // namespace

std::vector<RuleColumnSpec> RuleListColumns(RulePage page)
{
    const bool monitor = page == RulePage::Monitor;
    // The widths are indexed by column value like kFieldNames, so the order of both has to follow
    // RuleColumn.
    const int widths[] = {kProtocolWidth,   kLocalAddressWidth,
                          kLocalPortWidth,  kRemoteAddressWidth,
                          kRemotePortWidth, monitor ? kMonitorStatusWidth : kFilterStatusWidth};
    std::vector<RuleColumnSpec> columns;
    for (int column = RuleColProtocol; column <= RuleColStatus; ++column)
        columns.push_back({Conn(kFieldNames[column]), widths[column]});
    if (monitor)
        columns.push_back({kActionHeading, kActionWidth});
    return columns;
}

const std::vector<std::string>& RuleProtocolItems()
{
    // Built at the first call and kept, so the references given out stay valid and the texts
    // remain those the catalog held at that moment.
    static const std::vector<std::string> items = {
        SettingsTexts()[SettingsText::RuleBlank],
        SettingsTexts()[SettingsText::RuleTcp],
        SettingsTexts()[SettingsText::RuleUdp],
    };
    return items;
}

const std::vector<std::string>& RuleStatusItems()
{
    // The blank item comes first, then the states in ascending order and "N/A" last. kListenItem
    // is a position in this list, so an item put in front would shift it.
    static const std::vector<std::string> items = [] {
        std::vector<std::string> list = {Conn(ConnText::Blank)};
        for (uint32_t state = kFirstState; state <= kLastState; ++state)
            list.push_back(StateName(state));
        list.push_back(NotApplicableText());
        return list;
    }();
    return items;
}

const std::vector<std::string>& RuleActionItems()
{
    static const std::vector<std::string> items = {kPlaySound, kClose};
    return items;
}

// The index takes an item's position to be its protocol value plus one, so the items and the
// protocol values have to keep the same order. For UDP the choice names the LISTEN item, the state
// that ReadFields gives a UDP rule in any case.
RuleProtocolChoice ChooseRuleProtocol(const std::string& protocol)
{
    if (protocol != RuleProtocolItems()[RuleUdp + 1])
        return {};
    return {false, false, kListenItem};
}

// The cells have to stand in RuleColumn order, because FieldsOfRow reads them by column value. A
// UDP rule without a remote end shows "N/A" there, as ReadFields does, while other unused values
// are blank.
RuleRowTexts RuleTexts(const ConnRule& rule, RulePage page)
{
    const bool udp = rule.protocol == RuleUdp;
    const std::string noRemote = udp ? NotApplicableText() : std::string();
    RuleRowTexts row = {
        rule.protocol == RuleAny ? std::string() : ProtocolText(udp),
        rule.useLocalAddr ? AddressText(RuleLocalAddress(rule)) : std::string(),
        rule.useLocalPort ? std::to_string(HostPort(rule.localPort)) : std::string(),
        rule.useRemoteAddr ? AddressText(RuleRemoteAddress(rule)) : noRemote,
        rule.useRemotePort ? std::to_string(HostPort(rule.remotePort)) : noRemote,
        rule.useState ? StateName(rule.state) : std::string(),
    };
    if (page == RulePage::Monitor)
        row.push_back(rule.action == ActionClose ? kClose : kAlarm);
    return row;
}

RuleListEditor::RuleListEditor(RulePage page) : m_page(page) {}

// Takes the rules over in the order given, without looking for duplicates, and replaces all rows.
// Calling RuleTexts once per rule, in that order, is what lines up the two lists.
void RuleListEditor::Load(ConnRuleList rules)
{
    m_rules = std::move(rules);
    m_rows.clear();
    m_rows.reserve(m_rules.size());
    for (const ConnRule& rule : m_rules)
        m_rows.push_back(RuleTexts(rule, m_page));
}

// ReadFields works on a local rule and row, so any outcome other than Added leaves both lists as
// they were.
RuleListEditor::AddResult RuleListEditor::Add(const RuleFieldTexts& fields)
{
    AddResult result;
    ConnRule rule;
    RuleRowTexts row;
    result.outcome = ReadFields(fields, m_page, rule, row, result.error);
    if (result.outcome != AddOutcome::Added)
        return result;
    // The action does not make a rule another one: the first match decides it anyway.
    const bool known = std::any_of(m_rules.begin(), m_rules.end(), [&](const ConnRule& other) {
        // The rule compared is already in its standard form: an empty protocol with remote port 80
        // has become TCP, so it is a duplicate of a TCP rule with that port.
        return other.protocol == rule.protocol && SameRuleFields(other, rule);
    });
    if (known) {
        result.outcome = AddOutcome::Duplicate;
        return result;
    }
    // New rules come first, so on the Monitor page the newest matching rule decides the action.
    m_rules.insert(m_rules.begin(), rule);
    m_rows.insert(m_rows.begin(), std::move(row));
    return result;
}

// Answers the rows really removed, from the highest down. With five rules, {1, 3, 1, 9} gives {3,
// 1}. A caller that removes the same rows elsewhere can follow this order with the indexes
// unchanged.
std::vector<int> RuleListEditor::Remove(std::vector<int> rows)
{
    const int count = int(m_rules.size());
    std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
    // Erasing from the highest index down leaves the lower ones valid. The sort also puts equal
    // indexes side by side, which unique needs; a duplicate left in would erase a second rule.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        m_rules.erase(m_rules.begin() + row);
        m_rows.erase(m_rows.begin() + row);
    }
    return rows;
}

void RuleListEditor::RemoveAll()
{
    m_rules.clear();
    m_rows.clear();
}

// A row out of range, such as -1, gives empty fields. The action of a Monitor row is not copied.
// The "N/A" cells of a UDP row are copied as they are, and Add accepts them.
RuleFieldTexts RuleListEditor::FieldsOfRow(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return {};
    const RuleRowTexts& texts = m_rows[size_t(row)];
    RuleFieldTexts fields;
    fields.protocol = texts[RuleColProtocol];
    fields.localAddr = texts[RuleColLocalAddress];
    fields.localPort = texts[RuleColLocalPort];
    fields.remoteAddr = texts[RuleColRemoteAddress];
    fields.remotePort = texts[RuleColRemotePort];
    fields.status = texts[RuleColStatus];
    return fields;
}

} // namespace corvale
