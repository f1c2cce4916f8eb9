// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnPropertyPages.h"

#include "core/conn/AddressText.h"

namespace corvale {
namespace {

// The services database knows "tcp" and "udp"; the list names IPv6 rows "TCPv6" and "UDPv6".
const std::string& ServiceProtocol(const std::string& protocolText)
{
    for (const bool udp : {false, true}) {
        if (protocolText == ProtocolText(udp, true))
            return ProtocolText(udp);
    }
    return protocolText;
}

std::string PortField(const std::string& portText, const std::string& protocolText)
{
    // No service has port 0, which the rows without a remote end stand for.
    if (portText == NotApplicableText())
        return portText;
    return PropertyPortText(portText, ServiceProtocol(protocolText));
}

} // namespace

ConnPropertyPages::ConnPropertyPages(std::vector<int> listIndices) : m_rows(std::move(listIndices)) {}

int ConnPropertyPages::ListIndex() const
{
    return m_rows.empty() ? -1 : m_rows[size_t(m_current)];
}

bool ConnPropertyPages::GoBack()
{
    if (!CanGoBack())
        return false;
    --m_current;
    return true;
}

bool ConnPropertyPages::GoNext()
{
    if (!CanGoNext())
        return false;
    ++m_current;
    return true;
}

std::string ConnPropertyPages::Caption() const
{
    return "Connection " + std::to_string(Number()) + " of " + std::to_string(Count());
}

std::string* ConnPropertyPages::AddressText(int field)
{
    return field == LocalAddressField ? &m_fields.localAddress : &m_fields.remoteAddress;
}

std::vector<HostLookupRequest> ConnPropertyPages::Show(const std::optional<ConnRowTexts>& row)
{
    ++m_visit;
    m_fields = {};
    m_addressTexts = {};
    m_pending = {};
    if (!row)
        return {};
    const ConnRowTexts& texts = *row;
    m_fields.protocol = texts[ColProtocol];
    m_fields.localPort = PortField(texts[ColLocalPort], m_fields.protocol);
    m_fields.remotePort = PortField(texts[ColRemotePort], m_fields.protocol);
    m_fields.status = texts[ColStatus];

    std::vector<HostLookupRequest> requests;
    // The local end names the computer for its wildcard and loopback addresses; the remote end
    // says "localhost" for loopback.
    const struct
    {
        int field;
        int column;
        bool resolveLocal;
    } addresses[] = {{LocalAddressField, ColLocalAddress, true},
                     {RemoteAddressField, ColRemoteAddress, false}};
    for (const auto& a : addresses) {
        const std::string& text = texts[size_t(a.column)];
        m_addressTexts[size_t(a.field)] = text;
        if (a.field == RemoteAddressField && text == NotApplicableText()) {
            *AddressText(a.field) = text;
            continue;
        }
        PropertyAddressStart start = StartPropertyAddress(text, a.resolveLocal);
        *AddressText(a.field) = std::move(start.text);
        if (start.lookUp) {
            m_pending[size_t(a.field)] = true;
            requests.push_back({m_visit, a.field, start.address});
        }
    }
    return requests;
}

bool ConnPropertyPages::TakeAnswer(const HostLookupAnswer& answer)
{
    if (answer.visit != m_visit ||
        (answer.field != LocalAddressField && answer.field != RemoteAddressField) ||
        !m_pending[size_t(answer.field)])
        return false;
    m_pending[size_t(answer.field)] = false;
    if (answer.name.empty())
        return false;
    *AddressText(answer.field) =
        NamedPropertyAddress(m_addressTexts[size_t(answer.field)], answer.address, answer.name);
    return true;
}

} // namespace corvale
