corvale_test(SockDiagTest platform/SockDiagTest.cpp)
corvale_test(SystemErrorTest platform/SystemErrorTest.cpp)
corvale_test(RegFileTest platform/RegFileTest.cpp)
corvale_test(RegistryTest platform/RegistryTest.cpp)
