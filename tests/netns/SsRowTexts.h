// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IpHelper.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvale::test {

// The six column texts of a connections row (protocol, local address and port, remote address and
// port, state), written out here from a table row independently of the program's text code:
// "TCP"/"UDP" with "v6" after it for an IPv6 row, dotted and compressed addresses as inet_ntop
// gives them, decimal ports, "N/A" for the remote end of listeners and UDP sockets, and the
// state's name. UDP rows carry the LISTEN state, as the program gives them. The IPv6 addresses of a
// row bound to an interface carry "%" and its name, as ss writes its local address.
using RowTexts = std::array<std::string, 6>;

// The namespace's interface names by index, for the rows bound to one. A scope id missing here
// is written "%(no interface N)", which no list shows.
using InterfaceNames = std::map<uint32_t, std::string>;

RowTexts TextsOf(const MibTcpRow& row);
RowTexts TextsOf(const MibTcp6Row& row, const InterfaceNames& names = {});
RowTexts TextsOf(const MibUdpRow& row);
RowTexts TextsOf(const MibUdp6Row& row, const InterfaceNames& names = {});

// The texts of every row of each table, table after table.
template <class... Tables>
std::vector<RowTexts> TextsOfTables(const InterfaceNames& names, const Tables&... tables)
{
    std::vector<RowTexts> texts;
    (
        [&] {
            for (const auto& row : tables) {
                if constexpr (requires { row.dwLocalScopeId; })
                    texts.push_back(TextsOf(row, names));
                else
                    texts.push_back(TextsOf(row));
            }
        }(),
        ...);
    return texts;
}

// The name of a table state as the list and the report show it; "N/A" for none.
std::string StateText(uint32_t state);

// One row's texts on a line, for messages; several rows one to a line.
std::string Text(const RowTexts& texts);
std::string Text(const std::vector<RowTexts>& rows);

} // namespace corvale::test
