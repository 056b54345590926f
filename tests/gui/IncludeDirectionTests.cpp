// Includes point down the layers: the engine knows nothing of the interface,
// the toolkit nothing of the editor or its panels, and a panel nothing of the
// editor it sits in (it reaches it only through the callbacks its owner
// installs). Read from the sources themselves, so a new file is held to it too.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
struct IncludeRule
{
    const char* from;      // files under this folder of source/ ("" is every file)
    const char* except;    // ... but not under this one (nullptr: none)
    const char* mayNotInclude;
};

constexpr IncludeRule includeRules[] {
    { "", "gui/", "gui/" },
    { "gui/toolkit/", nullptr, "gui/editor/" },
    { "gui/toolkit/", nullptr, "gui/panels/" },
    { "gui/panels/", nullptr, "gui/editor/" },
};

// The quoted includes of a source file, as written.
juce::StringArray quotedIncludes (const juce::File& file)
{
    juce::StringArray lines, includes;
    lines.addLines (file.loadFileAsString());
    for (auto line : lines)
    {
        line = line.trim();
        if (line.startsWith ("#include") && line.containsChar ('"'))
            includes.add (line.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false));
    }
    return includes;
}
} // namespace

TEST (IncludeDirection, NoSourceFileIncludesALayerAboveIt)
{
    const juce::File sourceRoot (QUORVANE_SOURCE_DIR);
    ASSERT_TRUE (sourceRoot.isDirectory()) << sourceRoot.getFullPathName();

    const auto files = sourceRoot.findChildFiles (juce::File::findFiles, true, "*.h;*.cpp");
    ASSERT_FALSE (files.isEmpty());

    juce::StringArray breaches;
    for (const auto& file : files)
    {
        const auto path = file.getRelativePathFrom (sourceRoot).replaceCharacter ('\\', '/');
        for (const auto& include : quotedIncludes (file))
            for (const auto& rule : includeRules)
                if (path.startsWith (rule.from) && (rule.except == nullptr || ! path.startsWith (rule.except))
                    && include.startsWith (rule.mayNotInclude))
                    breaches.add (path + " includes " + include);
    }

    EXPECT_TRUE (breaches.isEmpty()) << breaches.joinIntoString ("\n");
}
