/*
 * Answers seven configuration table queries with ENOSYS. The table arguments are unnamed and never
 * touched, so a caller's table keeps whatever it held before, and the result must be checked
 * before any row is read.
 */
#include "platform/LinuxIpHelper.h"

#include <cerrno>

namespace corvale {

// Being written: the configuration tables over rtnetlink.
int LinuxIpHelper::GetIfTable(MibIfTable&, bool)
{
    return ENOSYS;
}
int LinuxIpHelper::GetIpAddrTable(MibIpAddrTable&, bool)
{
    return ENOSYS;
}
int LinuxIpHelper::GetIpAddr6Table(MibIpAddr6Table&, bool)
{
    return ENOSYS;
}
int LinuxIpHelper::GetIpForwardTable(MibIpForwardTable&, bool)
{
    return ENOSYS;
}
int LinuxIpHelper::GetIpForward6Table(MibIpForward6Table&, bool)
{
    return ENOSYS;
}
int LinuxIpHelper::GetIpNetTable(MibIpNetTable&, bool)
{
    return ENOSYS;
}
int LinuxIpHelper::GetIpNet6Table(MibIpNet6Table&, bool)
{
    return ENOSYS;
}

} // namespace corvale
