// The captions a musician reads, in the editor at its opening and its
// smallest size: set small rather than squeezed, and never cut off.
#include "EditorTestSupport.h"
#include "gui/panels/oscillators/WaveMenuItemComponent.h"
#include "gui/panels/oscillators/WaveSelectButton.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"

using namespace editortest;

namespace
{
// Renders as the software renderer does and notes the font and place of
// every glyph drawn.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        juce::Font font;
        float x, y;
    };

    explicit GlyphRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void setFont (const juce::Font& font) override
    {
        current = font;
        juce::LowLevelGraphicsSoftwareRenderer::setFont (font);
    }

    void drawGlyph (int glyph, const juce::AffineTransform& transform) override
    {
        glyphs.push_back ({ current, transform.getTranslationX(), transform.getTranslationY() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, transform);
    }

    std::vector<Glyph> glyphs;

private:
    juce::Font current;
};

// How a label's text came out when drawn as the editor's look draws it.
struct Drawn
{
    int glyphs = 0;
    float height = 0.0f, horizontalScale = 1.0f, left = 1.0e9f, right = -1.0e9f;
};

Drawn draw (juce::Label& label)
{
    const auto image = juce::Image (juce::Image::ARGB, juce::jmax (1, label.getWidth()), juce::jmax (1, label.getHeight()), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        drawLabelInEmbeddedFont (g, label, EditorContext::scaleOf (label).unitTimes2);
    }

    Drawn drawn;
    drawn.glyphs = (int) recorder.glyphs.size();
    for (const auto& glyph : recorder.glyphs)
    {
        drawn.height = glyph.font.getHeight();
        drawn.horizontalScale = juce::jmin (drawn.horizontalScale, glyph.font.getHorizontalScale());
        // A glyph's cell, less the letter spacing that follows it.
        const auto advance = glyph.font.getStringWidthFloat ("M")
                             - glyph.font.getExtraKerningFactor() * glyph.font.getHeight() * glyph.font.getHorizontalScale();
        drawn.left = juce::jmin (drawn.left, glyph.x);
        drawn.right = juce::jmax (drawn.right, glyph.x + advance);
    }
    return drawn;
}

// The labels with this text that have a place (a menu entry places only the
// caption of its own waveform).
void collectLabels (juce::Component& c, const juce::String& text, std::vector<juce::Label*>& labels)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText() == text && ! label->getBounds().isEmpty())
        labels.push_back (label);
    for (auto* child : c.getChildren())
        collectLabels (*child, text, labels);
}

// Every waveform menu of the editor, its entries laid out as the menu shows
// them: at their ideal size, under buttons that have been painted.
struct WaveMenus
{
    explicit WaveMenus (juce::Component& root) { collect (root); }

    void collect (juce::Component& c)
    {
        if (auto* button = dynamic_cast<WaveSelectButton*> (&c))
        {
            guitest::snapshot (*button);
            menus.push_back (button->buildMenu());
            for (juce::PopupMenu::MenuItemIterator it (menus.back()); it.next();)
                if (auto* entry = dynamic_cast<WaveMenuItemComponent*> (it.getItem().customComponent.get()))
                {
                    int w = 0, h = 0;
                    entry->getIdealSize (w, h);
                    entry->setSize (w, h);
                    guitest::snapshot (*entry);
                    entries.push_back (entry);
                }
        }
        for (auto* child : c.getChildren())
            collect (*child);
    }

    std::vector<juce::PopupMenu> menus;
    std::vector<WaveMenuItemComponent*> entries;
};

class EditorLabels : public EditorFixture
{
};
} // namespace

// The long captions that were squeezed past reading: each is narrowed only a
// little, whole inside its label, at the size the editor opens at and at its
// smallest. The reverb's "DAMPED FEEDBACK" and the waveform menus' names keep
// the height every other caption of the editor is set at (the first on two
// lines); the voice-variance window's "RESONANCE" may be set a little smaller.
TEST_F (EditorLabels, LongCaptionsAreSetSmallerRatherThanSqueezedAndNeverCut)
{
    auto& e = *editor;
    struct Caption { const char* text; float smallestHeightShare; };
    const Caption captions[] = { { "RESONANCE", FittedText::minimumHeightShare }, { "DAMPED FEEDBACK", 1.0f },
                                 { "VAR-SINE", 1.0f }, { "TRIANGLE", 1.0f }, { "SAW-SQUARE", 1.0f } };

    for (const auto size : { juce::Point<int> { 1173, 700 }, juce::Point<int> { 600, 356 } })
    {
        e.setSize (size.x, size.y);
        e.openVoiceVarWindow();
        runMessages (50);
        const WaveMenus waveMenus (e);
        ASSERT_EQ (waveMenus.entries.size(), 8u * 8u) << "the macro's menu and each oscillator's";

        for (const auto& caption : captions)
        {
            const juce::String text (caption.text);
            std::vector<juce::Label*> labels;
            collectLabels (e, text, labels);
            for (auto* entry : waveMenus.entries)
                collectLabels (*entry, text, labels);
            ASSERT_FALSE (labels.empty()) << text;

            for (auto* label : labels)
            {
                SCOPED_TRACE (text + " at " + size.toString() + " in " + label->getBounds().toString());
                const auto drawn = draw (*label);
                EXPECT_EQ (drawn.glyphs, text.removeCharacters (" ").length()) << "every letter drawn";
                EXPECT_GE (drawn.horizontalScale, FittedText::minimumHorizontalScale - 1.0e-4f);
                EXPECT_GE (drawn.height, caption.smallestHeightShare * EditorContext::scaleOf (*label).unitTimes2 - 1.0e-3f);
                EXPECT_GE (drawn.left, -0.01f);
                EXPECT_LE (drawn.right, (float) label->getWidth() + 0.01f);
            }
        }
    }
}

// Between the voice-count button and the LEGATO caption under it stays a
// gap, also where the voice column has to shrink its rows.
TEST_F (EditorLabels, TheVoiceCountButtonKeepsClearOfTheLegatoCaption)
{
    auto& e = *editor;
    for (const auto size : { juce::Point<int> { 1173, 700 }, juce::Point<int> { 600, 356 } })
    {
        SCOPED_TRACE (size.toString());
        e.setSize (size.x, size.y);
        e.leftSection.leftTopSection.voiceControlTab.triggerClick();
        runMessages (50);
        auto& voices = e.leftSection.leftTopSection.synthControls.glideVoicePanel;
        const auto scale = EditorContext::scaleOf (voices);
        // The caption's text sits on the bottom of its label, one font height high.
        const auto captionTop = (float) voices.legatoLabel.getBottom() - scale.unitTimes2;
        EXPECT_GE (captionTop - (float) voices.voiceCountButton.getBottom(), 0.5f * scale.unit);
    }
}

// The captions that stood smaller than those beside them, each with its
// neighbours (the captions in the same panel it is read with): at the size
// the editor opens at and at its smallest, each is set at its neighbours'
// height, which stays the captions' own, every letter drawn inside its label,
// narrowed no further than the toolkit's bound and clear of its neighbours'
// letters.
TEST_F (EditorLabels, EachCaptionReadsAtTheHeightOfTheCaptionsBesideIt)
{
    struct Case
    {
        const char* text;
        std::vector<const char*> neighbours;
    };
    const Case cases[] = {
        { "NUMBER", { "SHAPE", "PITCH", "WAVE" } },
        { "OSCILLATORS", { "SHAPE", "PITCH", "SELECT", "NUMBER" } },
        { "AFTERTOUCH", { "MODWHEEL", "KEYTRACK", "VELOCITY" } },
        { "PINGPONG", { "FREEZE", "SYNC", "FDBK" } },
        { "DRY/WET", { "FILTER", "RATE L", "FDBK", "FREEZE" } },
        { "DRY/WET", { "INPUT", "OUTPUT", "AMOUNT" } },
        { "2ND SOURCE", { "SOURCE", "AMP", "CLEAR" } },
        { "DESTINATION", { "SOURCE", "AMP", "CLEAR" } },
    };

    auto& e = *editor;
    for (const auto size : { juce::Point<int> { 1173, 700 }, juce::Point<int> { 600, 356 } })
    {
        e.setSize (size.x, size.y);
        runMessages (50);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.text) + " at " + size.toString());
            // The one label with this text whose panel holds all its neighbours.
            std::vector<juce::Label*> candidates;
            collectLabels (e, c.text, candidates);
            juce::Label* label = nullptr;
            std::vector<juce::Label*> neighbours;
            for (auto* candidate : candidates)
            {
                std::vector<juce::Label*> found;
                for (const auto* text : c.neighbours)
                    for (auto* sibling : candidate->getParentComponent()->getChildren())
                        if (auto* l = dynamic_cast<juce::Label*> (sibling); l != nullptr && l->getText() == text)
                            found.push_back (l);
                if (found.size() >= c.neighbours.size())
                {
                    label = candidate;
                    neighbours = found;
                }
            }
            ASSERT_NE (label, nullptr);

            const auto captionHeight = EditorContext::scaleOf (*label).unitTimes2;
            const auto drawn = draw (*label);
            EXPECT_EQ (drawn.glyphs, juce::String (c.text).removeCharacters (" ").length()) << "every letter drawn";
            EXPECT_GE (drawn.horizontalScale, FittedText::minimumHorizontalScale - 1.0e-4f);
            EXPECT_GE (drawn.left, -0.01f);
            EXPECT_LE (drawn.right, (float) label->getWidth() + 0.01f);

            for (auto* neighbour : neighbours)
            {
                SCOPED_TRACE (neighbour->getText());
                const auto beside = draw (*neighbour);
                EXPECT_GE (drawn.height, beside.height - 0.01f) << "no smaller than its neighbour";
                EXPECT_GE (beside.height, captionHeight - 0.01f) << "the neighbour at the captions' height";

                // Letters on the same lines stay a few pixels apart.
                const auto a = label->getBounds(), b = neighbour->getBounds();
                if (a.getY() < b.getBottom() && b.getY() < a.getBottom())
                {
                    const auto left = (float) a.getX() + drawn.left, right = (float) a.getX() + drawn.right;
                    const auto otherLeft = (float) b.getX() + beside.left, otherRight = (float) b.getX() + beside.right;
                    EXPECT_GE (std::max (otherLeft - right, left - otherRight), 0.3f * captionHeight)
                        << label->getBounds().toString() << " beside " << neighbour->getBounds().toString();
                }
            }
        }
    }
}
