# SPDX-License-Identifier: GPL-3.0-or-later
# The connection refresh against the fake platform, and the literal algorithm beside it.
corvale_bench(bench_conn_model ConnModelBench.cpp ${CMAKE_SOURCE_DIR}/tests/core/conn/ReferenceConnModel.cpp)
# The connections report rows, numbers and service names.
corvale_bench(bench_conn_report ConnReportBench.cpp)
