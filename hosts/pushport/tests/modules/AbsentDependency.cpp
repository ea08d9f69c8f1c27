// A library the install never holds: a library that needs it cannot be loaded from the install.
extern "C" __attribute__((visibility("default"))) int AbsentDependencyValue() {
    return 7;
}
