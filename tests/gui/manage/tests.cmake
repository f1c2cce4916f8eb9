# SPDX-License-Identifier: GPL-3.0-or-later
# The manager dialogs against the fake platform.
corvale_test(test_manage_dialogs gui/manage/ManageDialogsTest.cpp gui/widgets/QtTestApp.cpp
             LIBS corvale_gui Qt6::Test)
