// The captions a musician reads, in the editor at its opening and its
// smallest size: set small rather than squeezed, and never cut off.
#include "EditorTestSupport.h"
#include "gui/panels/oscillators/WaveMenuItemComponent.h"
#include "gui/panels/oscillators/WaveSelectButton.h"
#include "gui/toolkit/BasicLAF.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"

#include <set>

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

// How a text came out when drawn as the editor draws it: its letters' cells
// (each less the letter spacing that follows it) and the smallest height and
// narrowest horizontal scale they were set at.
struct Drawn
{
    struct Cell
    {
        float left, right, baseline;
    };

    int glyphs = 0;
    float height = 0.0f, horizontalScale = 1.0f, left = 1.0e9f, right = -1.0e9f;
    std::vector<Cell> cells;
};

Drawn measure (const GlyphRecorder& recorder)
{
    Drawn drawn;
    drawn.glyphs = (int) recorder.glyphs.size();
    drawn.height = recorder.glyphs.empty() ? 0.0f : 1.0e9f;
    for (const auto& glyph : recorder.glyphs)
    {
        drawn.height = juce::jmin (drawn.height, glyph.font.getHeight());
        drawn.horizontalScale = juce::jmin (drawn.horizontalScale, glyph.font.getHorizontalScale());
        // The typeface is monospaced: every cell is an "M" wide.
        const auto advance = glyph.font.getStringWidthFloat ("M")
                             - glyph.font.getExtraKerningFactor() * glyph.font.getHeight() * glyph.font.getHorizontalScale();
        drawn.left = juce::jmin (drawn.left, glyph.x);
        drawn.right = juce::jmax (drawn.right, glyph.x + advance);
        drawn.cells.push_back ({ glyph.x, glyph.x + advance, glyph.y });
    }
    return drawn;
}

// A label as the editor's look draws it.
Drawn draw (juce::Label& label)
{
    const auto image = juce::Image (juce::Image::ARGB, juce::jmax (1, label.getWidth()), juce::jmax (1, label.getHeight()), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        drawLabelInEmbeddedFont (g, label, EditorContext::scaleOf (label).unitTimes2);
    }
    return measure (recorder);
}

// A text button or a text box as it draws itself, with its children.
Drawn drawWhole (juce::Component& component)
{
    const auto image = juce::Image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, false);
    }
    return measure (recorder);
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

namespace
{
// A text the editor draws as a caption: a label in the editor's own look, a
// text button or a text box.
struct ShownCaption
{
    juce::Component* component;
    juce::String text;
    Drawn drawn;
    bool isTextBox = false;
};

// Every caption shown in the component and its visible children.
void collectShownCaptions (juce::Component& c, std::vector<ShownCaption>& captions)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c);
        label != nullptr && dynamic_cast<BasicLAF*> (&label->getLookAndFeel()) != nullptr)
    {
        if (label->getText().trim().isNotEmpty() && ! label->getBounds().isEmpty())
            captions.push_back ({ label, label->getText(), draw (*label) });
    }
    else if (auto* button = dynamic_cast<juce::TextButton*> (&c))
    {
        if (button->getButtonText().trim().isNotEmpty() && ! button->getBounds().isEmpty())
            captions.push_back ({ button, button->getButtonText(), drawWhole (*button) });
    }
    else if (auto* box = dynamic_cast<juce::TextEditor*> (&c))
    {
        if (box->getText().trim().isNotEmpty() && ! box->getBounds().isEmpty())
            captions.push_back ({ box, box->getText(), drawWhole (*box), true });
        return;
    }
    for (auto* child : c.getChildren())
        if (child->isVisible())
            collectShownCaptions (*child, captions);
}

// One view of the editor a musician opens, how it is opened and, for an
// overlay, closed again.
struct View
{
    using Action = std::function<void (QuorvaneAudioProcessorEditor&)>;
    const char* name;
    Action open, close = [] (QuorvaneAudioProcessorEditor&) {};
};

void selectEffect (QuorvaneAudioProcessorEditor& e, int row)
{
    auto* listRow = e.leftSection.fxPanel.effectListBox.getComponentForRowNumber (row);
    ASSERT_NE (listRow, nullptr);
    listRow->mouseDown (knobtest::mouseEvent (*listRow, { 20.0f, 5.0f }, knobtest::leftButton, { 20.0f, 5.0f }));
}
} // namespace

// Every caption of every view a musician opens (each page, each effect, each
// filter and modulator tab, the matrix with its rows, the voice-variance
// window, the browser with a preset's details, the credits), at the size the
// editor opens at and at its smallest: each label of the editor's look and
// each text button reads at least at the captions' height (the height every
// caption beside it has), a text box's text at that height, every letter
// drawn inside its label, narrowed no further than the toolkit's bound, and
// letters of two captions side by side on one line stay apart. Before,
// "DEPTH" (flutter), "ADSR2 AMOUNT", "OSC1 STEREO", "FILTER ADSR SLOP",
// "RESONANCE", the voice-variance envelope titles and the tabs "OSCILLATORS",
// "FILTER 1" and "FILTER 2" were set smaller than those beside them, and the
// browser's details were 14 px high beside 6.6 px captions at the smallest
// size, running out of their boxes.
TEST_F (EditorLabels, EachCaptionReadsAtTheHeightOfTheCaptionsBesideIt)
{
    auto& e = *editor;
    for (const auto* id : { "LFO1SYNC", "DELAYSYNC" })
        processor->parameters.getParameter (id)->setValueNotifyingHost (1.0f);
    processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.35f);
    processor->addConnection ("ADSR2", "SATIN", "MODWHEEL", -1, false, -0.6f);
    saveMain ("Night Pad", 0.4f, "Someone With A Long Name", "Pad", 2, "slow swell");

    auto& top = e.leftSection.leftTopSection;
    auto& sources = e.rightSection.rightBottomSection;
    std::vector<View> views {
        { "oscillator macros", [&] (auto&) { top.oscMacroTab.triggerClick(); } },
        { "oscillators", [&] (auto&) { top.oscillatorsTab.triggerClick(); } },
        { "voice controls", [&] (auto&) { top.voiceControlTab.triggerClick(); } },
        { "matrix with rows", [&] (auto&) { top.modMatrixTab.triggerClick(); } },
        { "settings", [&] (auto&) { top.settingsTab.triggerClick(); } },
        { "filter 2", [] (auto& ed) { ed.leftSection.filterPanel.filter2Button.triggerClick(); } },
        { "voice variance", [] (auto& ed) { ed.openVoiceVarWindow(); }, [] (auto& ed) { ed.voiceVarWindow.closeHook(); } },
        { "browser", [] (auto& ed)
          {
              ed.rightSection.mainPresetBar.onPatchesClicked();
              ed.presetsWindow.selectPresetByName ("Night Pad");
          },
          [] (auto& ed) { ed.presetsWindow.onClose(); } },
        { "credits", [] (auto& ed) { ed.leftSection.leftTopSection.settingsPanel.onCreditsClicked(); },
          [] (auto& ed) { ed.creditsComponent.setVisible (false); } },
    };
    const char* effects[] = { "saturation", "filter", "chorus", "flutter", "delay", "reverb" };
    for (int row = 0; row < 6; ++row)
        views.push_back ({ effects[row], [row] (auto& ed) { selectEffect (ed, row); } });
    for (auto* tab : { &sources.lfoButton1, &sources.lfoButton2, &sources.lfoButton3, &sources.adsrButton1,
                       &sources.adsrButton2, &sources.adsrButton3 })
        views.push_back ({ "a modulator tab", [tab] (auto&) { tab->triggerClick(); } });

    for (const auto size : { juce::Point<int> { 1173, 700 }, juce::Point<int> { 600, 356 } })
    {
        e.setSize (size.x, size.y);
        // Each caption as it stands is judged once, in the first view that shows it.
        std::set<juce::String> judged;
        for (const auto& view : views)
        {
            view.open (e);
            runMessages (20);
            std::vector<ShownCaption> captions;
            collectShownCaptions (e, captions);
            ASSERT_GT (captions.size(), 20u) << view.name;
            std::vector<bool> fresh;
            for (const auto& caption : captions)
                fresh.push_back (judged.insert (juce::String::toHexString ((juce::pointer_sized_int) caption.component) + caption.text
                                                + caption.component->getBounds().toString()).second);

            for (size_t k = 0; k < captions.size(); ++k)
            {
                if (! fresh[k])
                    continue;
                const auto& caption = captions[k];
                auto& c = *caption.component;
                SCOPED_TRACE (juce::String (view.name) + " at " + size.toString() + ": \"" + caption.text + "\" in "
                              + c.getBounds().toString());
                const auto captionHeight = EditorContext::scaleOf (c).unitTimes2;
                const auto& drawn = caption.drawn;
                EXPECT_EQ (drawn.glyphs, caption.text.removeCharacters (" ").length()) << "every letter drawn";
                EXPECT_GE (drawn.height, captionHeight - 0.01f);
                if (caption.isTextBox)
                    EXPECT_LE (drawn.height, captionHeight + 0.01f) << "a text box's text no larger than its caption";
                EXPECT_GE (drawn.horizontalScale, FittedText::minimumHorizontalScale - 1.0e-4f);
                EXPECT_GE (drawn.left, -0.01f);
                EXPECT_LE (drawn.right, (float) c.getWidth() + 0.01f);
            }

            // Letters on one line of two captions side by side stay a few
            // pixels apart.
            for (size_t i = 0; i < captions.size(); ++i)
                for (size_t j = i + 1; j < captions.size(); ++j)
                {
                    auto& a = *captions[i].component;
                    auto& b = *captions[j].component;
                    if (a.getParentComponent() != b.getParentComponent() || ! (fresh[i] || fresh[j]))
                        continue;
                    const auto height = EditorContext::scaleOf (a).unitTimes2;
                    auto closest = 1.0e9f;
                    for (const auto& p : captions[i].drawn.cells)
                        for (const auto& q : captions[j].drawn.cells)
                            if (std::abs (((float) a.getY() + p.baseline) - ((float) b.getY() + q.baseline)) < 0.5f * height)
                                closest = std::min (closest, std::max ((float) b.getX() + q.left - ((float) a.getX() + p.right),
                                                                       (float) a.getX() + p.left - ((float) b.getX() + q.right)));
                    EXPECT_GE (closest, 0.3f * height)
                        << view.name << " at " << size.toString() << ": \"" << captions[i].text << "\" "
                        << a.getBounds().toString() << " beside \"" << captions[j].text << "\" " << b.getBounds().toString();
                }
            view.close (e);
        }
    }
}
