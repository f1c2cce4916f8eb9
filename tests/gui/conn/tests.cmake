# SPDX-License-Identifier: GPL-3.0-or-later
# The connections view, its settings sheet, property and Logging dialogs against the fake platform.
corvale_test(test_conn_view gui/conn/CConnViewTest.cpp gui/conn/CConPropertyTest.cpp gui/conn/CConnSheetTest.cpp
             gui/conn/ConnLoggingTest.cpp gui/conn/ConnViewColumnsTest.cpp gui/widgets/QtTestApp.cpp
             LIBS corvale_gui Qt6::Test)
