# SPDX-License-Identifier: GPL-3.0-or-later
# The system view against the fake platform.
corvale_test(test_sys_view gui/sys/CSysViewTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
