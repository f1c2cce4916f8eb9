# The connections view against the fake platform.
corvale_test(test_conn_view gui/conn/CConnViewTest.cpp gui/conn/CConPropertyTest.cpp gui/widgets/QtTestApp.cpp
             LIBS corvale_gui Qt6::Test)
# The connection settings sheet and its rule pages.
corvale_test(test_conn_sheet gui/conn/CConnSheetTest.cpp gui/widgets/QtTestApp.cpp LIBS corvale_gui Qt6::Test)
