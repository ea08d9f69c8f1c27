// A small library that the platform tests load.
extern "C" __attribute__((visibility("default"))) int PlatformTestAnswer() {
    return 42;
}

extern "C" __attribute__((visibility("default"))) const void* PlatformTestAddress() {
    return reinterpret_cast<const void*>(&PlatformTestAnswer);
}
