# SPDX-License-Identifier: GPL-3.0-or-later
# The list's row model and the connections view, offscreen.
if(TARGET corvale_gui)
  corvale_bench(bench_list_row_model ListRowModelBench.cpp LIBS corvale_gui)
  corvale_bench(bench_conn_view ConnViewBench.cpp LIBS corvale_gui)
  # The longest stall of the window's thread while commands run over 100,000 rows.
  corvale_bench(bench_conn_commands ConnCommandsBench.cpp SocketLoad.cpp
                ${CMAKE_SOURCE_DIR}/tests/netns/NetnsFixture.cpp LIBS corvale_gui)
  # The window thread's time for one statistics refresh, over real sockets as root and the fake.
  corvale_bench(bench_stat_view StatViewBench.cpp SocketLoad.cpp ${CMAKE_SOURCE_DIR}/tests/netns/NetnsFixture.cpp
                LIBS corvale_gui)
  # The window thread's time for one system refresh over 1,000 and 10,000 routes of each family (as
  # root) and the fake.
  corvale_bench(bench_sys_view SysViewBench.cpp NetnsRoutes.cpp ${CMAKE_SOURCE_DIR}/tests/netns/NetnsFixture.cpp
                LIBS corvale_gui)
endif()
