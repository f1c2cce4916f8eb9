# Table reads over real sockets in a namespace of their own (needs root).
corvale_bench(bench_table_read TableReadBench.cpp SocketLoad.cpp ${CMAKE_SOURCE_DIR}/tests/netns/NetnsFixture.cpp)

# Holds N loopback TCP sockets for report_vs_ss.sh.
corvale_bench(corvale_socket_load SocketLoadMain.cpp SocketLoad.cpp)

# The floor for report_vs_ss.sh: the dump requests alone, counted.
add_executable(corvale_dump_floor DumpFloor.cpp)
target_link_libraries(corvale_dump_floor PRIVATE corvale_options)
