# SPDX-License-Identifier: GPL-3.0-or-later
# Table reads over real sockets in a namespace of their own (needs root).
corvale_bench(bench_table_read TableReadBench.cpp SocketLoad.cpp ${CMAKE_SOURCE_DIR}/tests/netns/NetnsFixture.cpp)

# Holds N loopback TCP sockets for report_vs_ss.sh.
corvale_bench(corvale_socket_load SocketLoadMain.cpp SocketLoad.cpp)

# The floor for report_vs_ss.sh: the dump requests alone, counted.
add_executable(corvale_dump_floor DumpFloor.cpp)
target_link_libraries(corvale_dump_floor PRIVATE corvale_options)
# The table reads alone, of one family and of both, for report_vs_ss.sh.
add_executable(corvale_table_read TableReadMain.cpp)
target_link_libraries(corvale_table_read PRIVATE corvale_core)
# The settings hive: a first start, one write, one read, on small and large hives.
corvale_bench(bench_hive HiveBench.cpp)
target_compile_definitions(bench_hive PRIVATE CORVALE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
# The protocol counters over real sockets and routes, beside counting the tables (needs root).
corvale_bench(bench_counter_read CounterReadBench.cpp SocketLoad.cpp ${CMAKE_SOURCE_DIR}/tests/netns/NetnsFixture.cpp)
# The routing tables of both families at 1,000 and 10,000 routes in a namespace of their own.
corvale_bench(bench_rtnl_tables RtnlTablesBench.cpp NetnsRoutes.cpp ${CMAKE_SOURCE_DIR}/tests/netns/NetnsFixture.cpp)
# The configuration table reads alone, for routes_vs_ip.sh.
add_executable(corvale_config_read ConfigReadMain.cpp)
target_link_libraries(corvale_config_read PRIVATE corvale_core)
# One refresh (or several) of the TCP tables with their owning processes, for owners_vs_ss.sh.
add_executable(corvale_owner_read OwnerReadMain.cpp)
target_link_libraries(corvale_owner_read PRIVATE corvale_core)
