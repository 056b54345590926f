// The editor as a musician first sees it, and as it looks on the pages a
// review asks for, written to <build>/screenshots/.
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
class EditorScreenshots : public EditorFixture
{
protected:
    juce::Image shot()
    {
        runMessages (100);
        return guitest::snapshot (*editor);
    }
};
} // namespace

TEST_F (EditorScreenshots, FreshEditor)
{
    guitest::saveScreenshot (shot(), "editor-fresh");
}

TEST_F (EditorScreenshots, ModMatrixPage)
{
    editor->leftSection.leftTopSection.modMatrixTab.triggerClick();
    runMessages (50);
    guitest::saveScreenshot (shot(), "editor-mod-matrix");
}

TEST_F (EditorScreenshots, Lfo2Tab)
{
    editor->rightSection.rightBottomSection.lfoButton2.triggerClick();
    guitest::saveScreenshot (shot(), "editor-lfo2");
}

TEST_F (EditorScreenshots, Credits)
{
    editor->leftSection.leftTopSection.settingsPanel.onCreditsClicked();
    guitest::saveScreenshot (shot(), "editor-credits");
}
