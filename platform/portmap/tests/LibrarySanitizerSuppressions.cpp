// Under AddressSanitizer with strict_string_checks, miniupnpc's HTTP reader hands strtol a
// header buffer that is not NUL-terminated (strtol itself stops at the first non-digit), and the
// check reports it inside the library. That is miniupnpc's own code, not ours: reports from
// interceptors it calls are suppressed for this test binary; everything else is still checked.
extern "C" const char* __asan_default_suppressions();
extern "C" const char* __asan_default_suppressions() { return "interceptor_via_lib:libminiupnpc.so\n"; }
