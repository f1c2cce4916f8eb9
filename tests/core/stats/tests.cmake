# SPDX-License-Identifier: GPL-3.0-or-later
# Protocol statistics against the fake platform.
corvale_test(test_stat_model core/stats/StatModelTest.cpp)
corvale_test(test_stat_settings_table core/stats/StatSettingsTableTest.cpp)
corvale_test(test_stat_report core/stats/StatReportTest.cpp)
