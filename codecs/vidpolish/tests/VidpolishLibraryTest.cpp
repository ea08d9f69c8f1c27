// The library as its outside callers see it: loaded by file name, every export resolved by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "codecs/vidpolish/Vidpolish.h"
#include "codecs/vidpolish/tests/TestPicture.h"
#include "platform/DynamicLibrary.h"

namespace {

std::string LibraryPath() {
    // Without the variable the library is looked for in the current directory, as
    // "./Vidpolish.so".
    const char* out = std::getenv("PP_OUT_DIR");
    return std::string(out != nullptr ? out : ".") + "/Vidpolish.so";
}

TEST(VidpolishLibraryTest, ExportsTheSeventeenFunctions) {
    const platform::DynamicLibrary library = platform::DynamicLibrary::load(LibraryPath());
    ASSERT_TRUE(library.loaded()) << library.error();
    const char* const names[] = {
        "POSTPROCESS_adjust_lum",
        "POSTPROCESS_adjust_hueSat",
        "POSTPROCESS_lumaStretch",
        "POSTPROCESS_rotate",
        "POSTPROCESS_rotate_init",
        "POSTPROCESS_rotate_deinit",
        "POSTPROCESS_deblock",
        "POSTPROCESS_deblock_init",
        "POSTPROCESS_deblock_deinit",
        "POSTPROCESS_deblock_tessaly",
        "POSTPROCESS_dering",
        "POSTPROCESS_dering_init",
        "POSTPROCESS_dering_deinit",
        "POSTPROCESS_deInterlace",
        "POSTPROCESS_deInterlace_init",
        "POSTPROCESS_deInterlace_deinit",
        "POSTPROCESS_deInterlace_interpolation",
    };
    // The check does not stop at the first missing name, so one run reports them all.
    for (const char* name : names) {
        EXPECT_NE(library.symbol(name), nullptr) << name;
    }
    EXPECT_EQ(library.symbol("AdjustLum"), nullptr);  // internals stay hidden
}

TEST(VidpolishLibraryTest, CallsThroughResolvedPointers) {
    const platform::DynamicLibrary library = platform::DynamicLibrary::load(LibraryPath());
    ASSERT_TRUE(library.loaded()) << library.error();
    // The pointer type is taken from the header's declaration, so the call uses the declared
    // signature. `decltype` does not evaluate its operand, so the function itself still comes from
    // the loaded library.
    const auto init = library.function<decltype(&POSTPROCESS_deblock_init)>("POSTPROCESS_deblock_init");
    const auto rotate = library.function<decltype(&POSTPROCESS_rotate)>("POSTPROCESS_rotate");
    ASSERT_NE(init, nullptr);
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(init(), 384);
    VidpolishTest::TestPicture in(6, 4), out(4, 6);
    // Type 1 brings the bottom-left sample to the top-left. All other samples are 0, so the 42 at
    // (0, 0) can only come from (0, 3).
    in.Y(0, 3) = 42;
    EXPECT_EQ(rotate(in.frame(), out.frame(), 1), 0);
    EXPECT_EQ(out.Y(0, 0), 42);
    // An unknown type gives the same -3 through the resolved pointer as in a direct call.
    EXPECT_EQ(rotate(in.frame(), out.frame(), 3), -3);
}

}  // namespace
