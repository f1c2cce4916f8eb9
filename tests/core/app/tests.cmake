# SPDX-License-Identifier: GPL-3.0-or-later
# The shell's window-free parts.
corvale_test(test_app_options core/app/AppOptionsTest.cpp core/app/AutostartEntryTest.cpp
             core/app/WindowPlacementTest.cpp)
corvale_test(test_shortcut_table core/app/ShortcutTableTest.cpp core/app/ShortcutCommandsTest.cpp)
corvale_test(test_menu_resources core/app/MenuResourcesTest.cpp)
corvale_test(test_blink_state core/app/BlinkStateTest.cpp)
corvale_test(test_command_line core/app/CommandLineTest.cpp)
corvale_test(test_command_line_netns core/app/CommandLineNetnsTest.cpp netns/SsTable.cpp LIBS corvale_netns)
add_dependencies(test_command_line_netns corvale)
corvale_test(test_help_topics core/app/HelpTopicsTest.cpp)
corvale_test(test_stat_report_netns core/app/StatReportNetnsTest.cpp LIBS corvale_netns)
add_dependencies(test_stat_report_netns corvale)
# corvale --ping and --trace run as a child process inside namespaces of the test's own.
corvale_test(test_tool_command_netns core/app/ToolCommandNetnsTest.cpp LIBS corvale_netns)
add_dependencies(test_tool_command_netns corvale)
