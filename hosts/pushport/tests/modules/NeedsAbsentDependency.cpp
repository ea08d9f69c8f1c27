// A library whose dependency is absent from the install folder: the module scan cannot load it.
extern "C" int AbsentDependencyValue();

extern "C" __attribute__((visibility("default"))) int NeedsAbsentDependencyValue() {
    return AbsentDependencyValue();
}
