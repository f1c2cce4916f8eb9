// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnRowSink.h"

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace corvale::test {

// Turns the calls made on the connection list's sinks into plain data that a test can compare and
// print. RecordingRowSink logs each row call as a RowOp and applies adds, deletes, colours and
// texts to its own copy of the list, while two smaller sinks keep error messages and alarms.
// SameKey backs RowOp equality, and PrintTo gives GoogleTest the text from Describe when a
// comparison fails. Nothing here locks, so calls from several threads need ordering by the caller.
inline bool SameKey(const ConnKey& a, const ConnKey& b)
{
    // Both the IPv4 and IPv6 fields count whatever the family, so a leftover value in the unused
    // pair makes two keys differ.
    return a.localAddr == b.localAddr && a.localPort == b.localPort && a.remoteAddr == b.remoteAddr &&
           a.remotePort == b.remotePort && a.state == b.state && a.udp == b.udp && a.family == b.family &&
           a.scopeId == b.scopeId && a.localAddr6 == b.localAddr6 && a.remoteAddr6 == b.remoteAddr6;
}

inline std::string Describe(const ConnKey& k)
{
    std::ostringstream out;
    if (k.IsV6()) {
        out << (k.udp ? "udp6 [" : "tcp6 [") << Ip6Text(k.localAddr6) << "%" << k.scopeId << "]:" << std::hex
            << k.localPort << " -> [" << Ip6Text(k.remoteAddr6) << "]:" << k.remotePort << std::dec
            << " state " << k.state;
        return out.str();
    }
    // std::hex stays in force until std::dec, so addresses and ports print as the stored integers
    // in hex (a stored port of 443 shows as 1bb) and the state in decimal.
    out << (k.udp ? "udp " : "tcp ") << std::hex << k.localAddr << ':' << k.localPort << " -> "
        << k.remoteAddr << ':' << k.remotePort << std::dec << " state " << k.state;
    return out.str();
}

// One call that the model made on the list rows.
struct RowOp
{
    enum Kind
    {
        Add,
        Delete,
        Color,
        Text,
        Update,
        Redraw
    };

    Kind kind = Add;
    int index = 0;     // list index; Redraw: 1 resume, 0 suspend
    ConnKey key;       // Add
    ItemColors colors; // Add, Color
    int column = 0;    // Text
    std::string text;  // Text

    // Fields that the kind doesn't use are compared too, so an expected op must leave them at the
    // values the sink records, such as column 0 for a Delete.
    bool operator==(const RowOp& o) const
    {
        return kind == o.kind && index == o.index && SameKey(key, o.key) && colors == o.colors &&
               column == o.column && text == o.text;
    }
};

inline std::string Describe(const RowOp& op)
{
    std::ostringstream out;
    switch (op.kind) {
    case RowOp::Add:
        out << "Add(" << op.index << ", " << Describe(op.key) << ", " << std::hex << op.colors.text << '/'
            << op.colors.back << ')';
        break;
    case RowOp::Delete:
        out << "Delete(" << op.index << ')';
        break;
    case RowOp::Color:
        out << "Color(" << op.index << ", " << std::hex << op.colors.text << '/' << op.colors.back << ')';
        break;
    case RowOp::Text:
        out << "Text(" << op.index << ", " << op.column << ", \"" << op.text << "\")";
        break;
    case RowOp::Update:
        out << "Update(" << op.index << ')';
        break;
    case RowOp::Redraw:
        out << "Redraw(" << (op.index ? "on" : "off") << ')';
        break;
    }
    return out.str();
}

inline void PrintTo(const RowOp& op, std::ostream* out)
{
    *out << Describe(op);
}

// Records every row operation and keeps the rows as a list control would hold them.
class RecordingRowSink : public ConnRowSink
{
public:
    struct Row
    {
        ConnKey key;
        ItemColors colors;
        std::map<int, std::string> texts; // texts set after the row was added, by column
    };

    void AddListItem(const ConnItem& item, int listIndex, ItemColors colors) override
    {
        RowOp op{RowOp::Add, listIndex, item.key, colors, 0, {}};
        ops.push_back(op);
        Row row{item.key, colors, {}};
        // An index below zero or past the end appends: with three rows, -1 and 7 both add a
        // fourth. The logged op keeps the index as it was passed.
        if (listIndex < 0 || listIndex > int(rows.size()))
            rows.push_back(row);
        else
            rows.insert(rows.begin() + listIndex, row);
    }
    void DeleteItem(int listIndex) override
    {
        // Logged before the range check, so a stray index still shows in ops although rows stays
        // unchanged.
        ops.push_back({RowOp::Delete, listIndex, {}, {}, 0, {}});
        if (InRange(listIndex))
            rows.erase(rows.begin() + listIndex);
    }
    void SetItemColor(int listIndex, ItemColors colors) override
    {
        ops.push_back({RowOp::Color, listIndex, {}, colors, 0, {}});
        if (InRange(listIndex))
            rows[size_t(listIndex)].colors = colors;
    }
    void SetItemText(int listIndex, int column, const std::string& text) override
    {
        ops.push_back({RowOp::Text, listIndex, {}, {}, column, text});
        // A later text for the same column replaces the earlier one here, while ops keeps both.
        if (InRange(listIndex))
            rows[size_t(listIndex)].texts[column] = text;
    }
    void UpdateRow(int listIndex) override { ops.push_back({RowOp::Update, listIndex, {}, {}, 0, {}}); }
    void SetRedraw(bool redraw) override { ops.push_back({RowOp::Redraw, redraw ? 1 : 0, {}, {}, 0, {}}); }
    int GetItemCount() const override { return int(rows.size()); }

    // Empties ops but leaves rows alone, so the next call returns only what was logged in between.
    std::vector<RowOp> TakeOps() { return std::exchange(ops, {}); }

    std::vector<RowOp> ops;
    std::vector<Row> rows;

private:
    // An index equal to the row count fails here, though AddListItem accepts it as the end
    // position.
    bool InRange(int listIndex) const { return listIndex >= 0 && listIndex < int(rows.size()); }
};

class RecordingErrorSink : public ConnErrorSink
{
public:
    void InternalError(const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

// Alarms and notifications go to separate lists, so the order between the two kinds isn't kept.
class RecordingAlertSink : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem& item) override { alarms.push_back(item.key); }
    void NotifyAlarm(const ConnItem& item, const ConnRule& rule) override
    {
        notified.push_back({item.key, rule});
    }
    std::vector<ConnKey> alarms;
    std::vector<std::pair<ConnKey, ConnRule>> notified;
};

} // namespace corvale::test
