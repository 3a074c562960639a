// The main of every test program: the whole process runs inside a sandbox (HOME and the XDG folders
// in a temporary folder) and Qt draws off screen, before any test or static object looks around.

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tesmira::test::TestSandbox processSandbox;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
