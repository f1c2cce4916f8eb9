// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnModelErrors.h"

#include "core/shared/ProductInfo.h"
#include "platform/SystemError.h"

#include <cerrno>

namespace corvale {

namespace {

std::string InternalErrorText(const std::string& operation)
{
    return std::string("An internal error has occurred.\t\nPlease report it to ") + kSupportAddress +
           ".\t\n\t\nfile: ConnView\t\n" + operation;
}

} // namespace

std::string RemoveProtocolErrorText(bool udp, int64_t nBeg, int64_t nEnd, int64_t nVis, uint32_t udpOffset,
                                    size_t itemCount)
{
    return InternalErrorText("RemoveProtocol(Udp = " + std::to_string(udp ? 1 : 0) +
                             ")\t\nnBeg = " + std::to_string(nBeg) + ", nEnd = " + std::to_string(nEnd) +
                             ", nVis = " + std::to_string(nVis) + "\t\nm_dwUdpOffset = " +
                             std::to_string(udpOffset) + ", m_arrItem.Size = " + std::to_string(itemCount));
}

std::string SetItemColorErrorText(int listIndex, int rowCount)
{
    return InternalErrorText("SetItemColor(item = " + std::to_string(listIndex) +
                             ", ...)\t\nm_pListCtrl->GetItemCount() = " + std::to_string(rowCount));
}

bool IsCloseRefusal(int error)
{
    return error != 0 && error != ENOENT;
}

std::string CloseRefusalText(int error)
{
    if (!IsCloseRefusal(error))
        return {};
    std::string text = "Close Connection: " + FormatSystemError(error);
    // Closing another program's connection takes the network administration capability.
    if (error == EPERM)
        text += ". Closing connections needs the network administration capability (CAP_NET_ADMIN), "
                "which this program does not have.";
    return text;
}

} // namespace corvale
