# SPDX-License-Identifier: GPL-3.0-or-later
# The statistics view and its settings sheet against the fake platform.
corvale_test(test_stat_view gui/stats/CStatViewTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
