// A module for the loader's tests: one entry point with a known answer.
extern "C" __attribute__((visibility("default"))) int awc_test_module_answer() { return 42; }
