# SPDX-License-Identifier: GPL-3.0-or-later
# Tests against the real kernel, each inside network namespaces of its own. corvale_netns holds the
# namespace fixture and socket helpers for every test program that needs them.
add_library(corvale_netns STATIC netns/NetnsFixture.cpp netns/TestSockets.cpp)
target_include_directories(corvale_netns PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(corvale_netns PUBLIC corvale_core)

corvale_test(NetnsFixtureTest netns/NetnsFixtureTest.cpp LIBS corvale_netns)
corvale_test(LinuxIpHelperTest netns/LinuxIpHelperTest.cpp netns/LinuxIpHelperIpv6Test.cpp netns/SocketOwnersNetnsTest.cpp
             netns/LinuxIpHelperFixture.cpp netns/SsTable.cpp LIBS corvale_netns)
corvale_test(RtnlTablesNetnsTest netns/RtnlTablesNetnsTest.cpp netns/RtnlChangesNetnsTest.cpp
             netns/SendArpNetnsTest.cpp netns/DhcpNetnsTest.cpp netns/ManageNetnsFixture.cpp netns/IpOracle.cpp
             netns/IpJson.cpp LIBS corvale_netns)

if(TARGET corvale_gui)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  corvale_test(ConnViewNetnsTest netns/ConnViewNetnsTest.cpp netns/ConnViewOwnersNetnsTest.cpp gui/widgets/QtTestApp.cpp
               LIBS corvale_netns corvale_gui Qt6::Test)
endif()
corvale_test(ConnReportNetnsTest netns/ConnReportNetnsTest.cpp netns/ReportLines.cpp netns/SsRowTexts.cpp
             netns/SsTable.cpp LIBS corvale_netns)
add_dependencies(ConnReportNetnsTest corvale)
corvale_test(SystemCountersNetnsTest netns/SystemCountersNetnsTest.cpp netns/LinuxIpHelperFixture.cpp
             LIBS corvale_netns)
corvale_test(ConnIpv6NetnsTest netns/ConnListIpv6NetnsTest.cpp netns/ConnCloseIpv6NetnsTest.cpp
             netns/ConnReportIpv6NetnsTest.cpp netns/ConnLoggerNetnsTest.cpp netns/ConnNetnsFixture.cpp netns/LinuxIpHelperFixture.cpp
             netns/ReportLines.cpp netns/SsTable.cpp netns/SsRowTexts.cpp LIBS corvale_netns)
add_dependencies(ConnIpv6NetnsTest corvale)
corvale_test(AdaptersNetnsTest netns/AdaptersNetnsTest.cpp LIBS corvale_netns)
# The interface names that scoped IPv6 addresses carry, against ip.
corvale_test(InterfaceNamesNetnsTest netns/InterfaceNamesNetnsTest.cpp LIBS corvale_netns)
# corvale --report system against ip in a namespace of known links, addresses, routes and neighbours.
corvale_test(SysReportNetnsTest netns/SysReportNetnsTest.cpp LIBS corvale_netns)
add_dependencies(SysReportNetnsTest corvale)
# The ICMP echo exchange over the raw and the datagram socket, against ping, through a router namespace.
corvale_test(IcmpEchoNetnsTest netns/IcmpEchoNetnsTest.cpp LIBS corvale_netns)
# The ping and tracer loops through a chain of three routers, both families.
corvale_test(ToolRunNetnsTest netns/ToolRunNetnsTest.cpp LIBS corvale_netns)
# The route and ARP cache managers over the kernel, against ip.
corvale_test(ManagersNetnsTest netns/ManagersNetnsTest.cpp netns/ManageNetnsFixture.cpp netns/IpOracle.cpp
             netns/IpJson.cpp LIBS corvale_netns)
