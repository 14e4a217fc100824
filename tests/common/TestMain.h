#pragma once

#include <gtest/gtest.h>

#include "Offscreen.h"

namespace tessik::testing {

// The main of a test that needs an application object: one App for the run.
template <class App>
int RunTests(int argc, char** argv) {
    UseOffscreenUnlessSet();
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace tessik::testing
