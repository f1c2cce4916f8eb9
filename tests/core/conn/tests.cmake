# SPDX-License-Identifier: GPL-3.0-or-later
# Connection monitoring against the fake platform.
corvale_test(test_address_text core/conn/AddressTextTest.cpp core/conn/ConnPropertyPagesTest.cpp)
corvale_test(test_ip_address core/conn/IpAddressTest.cpp core/conn/ConnListOrderTest.cpp
             core/conn/ConnSearchRowsTest.cpp)
corvale_test(test_rule_file core/conn/RuleFileTest.cpp)
corvale_test(test_conn_report core/conn/ConnReportTest.cpp)
corvale_test(test_conn_model_diff core/conn/ConnModelDiffTest.cpp core/conn/ReferenceConnModel.cpp)
corvale_test(test_conn_settings_table core/conn/ConnSettingsTableTest.cpp)
corvale_test(test_conn_model core/conn/ConnModelTest.cpp core/conn/ConnMonitorTest.cpp
             core/conn/ConnRowColorsTest.cpp core/conn/ConnWindowPathTest.cpp core/conn/ReferenceConnModel.cpp
             core/conn/ConnDetailsTest.cpp)
corvale_test(test_conn_rule core/conn/ConnRuleTest.cpp core/conn/RuleListEditorTest.cpp core/conn/AlarmNoticeTest.cpp)
