# SPDX-License-Identifier: GPL-3.0-or-later
# The ping and tracer views, their panes and their place in the frame; the runs go against the
# kernel in a network namespace of the program's own (skipped, saying why, without root).
corvale_test(test_tool_views gui/tools/CPingViewTest.cpp gui/tools/CTracerViewTest.cpp
             gui/tools/ToolReportViewTest.cpp gui/tools/ToolFrameTest.cpp gui/tools/ToolTestSupport.cpp
             gui/tools/ToolNetwork.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui corvale_netns Qt6::Test)
