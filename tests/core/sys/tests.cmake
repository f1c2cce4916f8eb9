# SPDX-License-Identifier: GPL-3.0-or-later
# System information against the fake platform.
corvale_test(test_sys_rows core/sys/SysRowsTest.cpp core/sys/SysValueTextTest.cpp)
corvale_test(test_sys_model core/sys/SysModelTest.cpp)
corvale_test(test_sys_settings_table core/sys/SysSettingsTableTest.cpp)
corvale_test(test_sys_report core/sys/SysReportTest.cpp)
