// The document's log file: the framework's logger points at it while the document lives.

#include "model/TempelloDocument.h"

namespace
{
    constexpr juce::int64 maxInitialLogSize = 1024 * 1024;
}

void TempelloDocument::openLog()
{
    const auto file = juce::File (getDefaultDirectory ("Pulsewright")).getChildFile ("Pulsewright.log");

    // The file logger cuts a larger file to its last megabyte, from the first line
    // break in it, before it appends the start banner.
    logger = std::make_unique<juce::FileLogger> (file, "Welcome to Pulsewright log", maxInitialLogSize);
    juce::Logger::setCurrentLogger (logger.get());
}

void TempelloDocument::closeLog()
{
    if (juce::Logger::getCurrentLogger() == logger.get())
        juce::Logger::setCurrentLogger (nullptr);

    logger.reset();
}
