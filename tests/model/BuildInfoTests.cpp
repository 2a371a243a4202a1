#include <gtest/gtest.h>
#include "model/BuildInfo.h"

TEST (BuildInfo, VersionStringComesFromTheBuild)
{
    EXPECT_TRUE (getBuildVersionString().containsChar ('.'));
}
