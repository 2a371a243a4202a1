#include <gtest/gtest.h>
#include "model/BuildInfo.h"

// The app, the plug-in and the common bar all show this one number.
TEST (BuildInfo, VersionStringIsTheProductVersion)
{
    EXPECT_EQ (getBuildVersionString(), "1.6.1");
}
