# SPDX-License-Identifier: GPL-3.0-or-later
# Network tools: the echo exchange, ping and tracer, reports.
corvale_test(test_tool_rows core/tools/ToolRowTest.cpp)
corvale_test(test_tool_report core/tools/ToolReportTest.cpp)
corvale_test(test_icmp_datagram core/tools/IcmpDatagramTest.cpp)
corvale_test(test_tool_settings core/tools/ToolSettingsTest.cpp)
