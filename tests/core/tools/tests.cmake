# Network tools: the echo exchange, ping and tracer, reports.
corvale_test(test_icmp_datagram core/tools/IcmpDatagramTest.cpp)
