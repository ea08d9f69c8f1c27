// Every test program is linked with this: a program started by hand, without the PP_OUT_DIR that
// CTest gives it, still finds the libraries and programs of the install folder its build made.
#include <cstdlib>

namespace {

const bool kInstallFolderKnown = [] {
    // 0: a folder the caller named wins.
    return ::setenv("PP_OUT_DIR", PP_DEFAULT_OUT_DIR, 0) == 0;
}();

}  // namespace
