# SPDX-License-Identifier: GPL-3.0-or-later
# The list view base, caption strip, swatch, sheet, its shared pages and folder bar (widget tests,
# offscreen).
corvale_test(test_list_row_model gui/widgets/CListRowModelTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
corvale_test(test_adv_list_ctrl gui/widgets/CAdvListCtrlTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
corvale_test(test_view_ex gui/widgets/CViewExTest.cpp gui/widgets/PaletteAndFontTest.cpp gui/widgets/QtTestApp.cpp
             LIBS corvale_gui Qt6::Test)
corvale_test(test_sheet gui/widgets/CSheetTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
corvale_test(test_color_ctrl gui/widgets/CColorCtrlTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
corvale_test(test_folder_bar gui/widgets/CFolderBarCtrlTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
corvale_test(test_widget_render gui/widgets/WidgetRenderTest.cpp gui/widgets/CLinkLabelTest.cpp gui/widgets/QtTestApp.cpp
             LIBS corvale_gui Qt6::Test)
corvale_test(test_settings_pages gui/widgets/SettingsPagesTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
