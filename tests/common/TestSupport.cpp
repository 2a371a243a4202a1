#include "common/TestSupport.h"

namespace testsupport
{
    juce::File getTestHome()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    }

    juce::File getImageOutputFolder()
    {
        auto path = juce::SystemStats::getEnvironmentVariable ("PULSEWRIGHT_TEST_IMAGES", {});
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return {};
        return juce::File (path);
    }

    void saveImageIfRequested (const juce::Image& image, const juce::String& name)
    {
        auto folder = getImageOutputFolder();
        if (folder == juce::File())
            return;

        folder.createDirectory();
        auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
        {
            juce::PNGImageFormat png;
            png.writeImageToStream (image, out);
        }
    }
}
