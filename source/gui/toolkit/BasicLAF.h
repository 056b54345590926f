#pragma once

#include "gui/toolkit/KnobDrawables.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>
#include <memory>

// The editor's default look: every editor holds the one shared instance, which
// has the embedded typeface as its default sans-serif typeface and is the
// default look-and-feel, so every component without a look of its own is
// drawn here.
// Flat palette colours replace the framework's colour ids; button fonts are
// sized in points for the display (GuiScale.h); label texts are drawn in the
// embedded font once into a cached picture; plain rotary sliders show the
// shared knob face turned to their value. Message thread only.
class BasicLAF : public juce::LookAndFeel_V4,
                 private juce::ComponentListener
{
public:
    BasicLAF();
    ~BasicLAF() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    // The framework's message box with its icon whole inside the box.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // The look every editor of the process shares, with the embedded typeface,
    // made the framework's default while anyone holds it (so menus without a
    // parent of ours show it too) and taken down with the last holder.
    // Message thread.
    static std::shared_ptr<BasicLAF> getSharedInstance();

    // The process-wide knob artwork, built on first use.
    static KnobDrawables& getKnobDrawables();

    // How many labels have a cached picture; a deleted label leaves none.
    size_t getNumCachedLabels() const noexcept { return cachedLabelImages.size(); }

private:
    // Everything a label's picture shows: a label is rendered anew whenever
    // one of these changed since its last render.
    struct LabelLook
    {
        juce::String text;
        int width = 0, height = 0;
        juce::BorderSize<int> border;
        int justification = 0;
        juce::uint32 textColour = 0, outlineColour = 0;
        bool enabled = false, editing = false, keepsHeight = false;
        float fontSize = 0.0f;

        bool operator== (const LabelLook&) const = default;
    };

    struct CachedLabel
    {
        LabelLook look;
        juce::Image image;
    };

    static LabelLook lookOf (juce::Label&, float fontSize);
    void componentBeingDeleted (juce::Component&) override;

    std::map<juce::Component*, CachedLabel> cachedLabelImages;
};
