/*
 * Draws a symmetrical bump from three public values and offers a type menu when clicked. The owner
 * writes frequency, resonance and amount and then asks for a repaint, as setting them triggers
 * none. A chosen type is stored first and then passed to onTypeChosen.
 */
#include "gui/panels/effects/SaturationDrawing.h"

#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/PopupMenuHelper.h"

#include <cmath>

namespace
{
constexpr float margin = 4.0f;
constexpr float log10Of60 = 1.7781513f;
constexpr float log10Span = 2.522879f; // log10 (20000 / 60)
} // namespace

SaturationDrawing::SaturationDrawing() : juce::Button ("SaturationDrawing") {}

SaturationDrawing::~SaturationDrawing() = default;

juce::PopupMenu SaturationDrawing::createTypeMenu() const
{
    juce::PopupMenu menu;
    // IDs start at 1 because a popup menu reports 0 when it is dismissed.
    for (int type = 1; type <= numTypes; ++type)
        menu.addItem (type, "Saturation Type " + juce::String (type), true, type == saturationType);
    return menu;
}

void SaturationDrawing::clicked()
{
    // The result arrives after this method has returned, when the drawing may already be deleted;
    // the safe pointer is then null.
    showPopupMenu (createTypeMenu(), *this, [safeThis = juce::Component::SafePointer<SaturationDrawing> (this)] (int result)
    {
        auto* drawing = safeThis.getComponent();
        if (drawing == nullptr || result == 0)
            return;

        drawing->saturationType = result;
        if (drawing->onTypeChosen)
            drawing->onTypeChosen (result);
    });
}

float SaturationDrawing::centreX() const
{
    const auto plotWidth = juce::jmax ((float) getWidth() - 2.0f * margin, 0.0f);
    // Frequencies at or below 0 (a broken live value) sit on the left edge.
    const auto decades = frequency > 0.0f ? std::log10 (frequency) : log10Of60;
    // With a width of 108 the plot is 100 wide, and 2000 Hz gives 4 + 100 * 1.523 / 2.523, about
    // 64. Frequencies outside the axis yield an x outside the plot.
    return margin + plotWidth * (decades - log10Of60) / log10Span;
}

void SaturationDrawing::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto u = EditorContext::scaleOf (*this).unit;
    g.fillAll (highlighted ? juce::Colours::white.withAlpha ((juce::uint8) 0x1a) : juce::Colours::transparentBlack);
    g.setColour (Palette::cyan);

    if (! (std::isfinite (frequency) && std::isfinite (resonance) && std::isfinite (amount)))
        return;

    const auto W = juce::jmax ((float) getWidth() - 2.0f * margin, 0.0f);
    const auto H = juce::jmax ((float) getHeight() - 2.0f * margin, 0.0f);
    const auto mid = margin + H / 2.0f;
    const auto xc = centreX();
    // The half width shrinks with the root of resonance: 0.3 W at 0, 0.15 W at 2.5, and nothing at
    // 10 or above.
    const auto b = 0.3f * W * (1.0f - std::sqrt (juce::jlimit (0.0f, 10.0f, resonance) / 10.0f));
    // Squared in the next line, this makes the height follow amount to the power 0.4: half of the
    // full 30 already reaches about 76 % of the peak height, and 0 leaves a flat line.
    const auto p = std::pow (juce::jlimit (0.0f, 30.0f, amount) / 30.0f, 0.2f);
    const auto yp = mid - (H / 2.0f) * p * p;

    juce::Path curve;
    curve.startNewSubPath (margin, mid);
    // The control points next to the peak share its y, so both halves meet there with a level
    // tangent and no corner.
    curve.cubicTo (xc - 2.0f * b, mid, xc - b, yp, xc, yp);
    curve.cubicTo (xc + b, yp, xc + 2.0f * b, mid, margin + W, mid);
    curve.lineTo (margin + W, mid);

    // The curve's points are pulled into the plot (the curve is not clipped),
    // then filled and stroked as the filter curves are.
    const juce::Rectangle<float> plot (margin, margin, W, H);
    FilterSelectButton::fillAndStrokeCurve (g, FilterSelectButton::clampCurveToArea (curve, plot), Palette::cyan, plot,
                                            std::isfinite (u) ? u : 0.0f);
}
