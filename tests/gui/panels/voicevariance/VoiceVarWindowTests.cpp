// The voice-variance window: its controls and bindings, its layout and
// dimming, the random draw and the column actions.
#include "VoiceVarTestSupport.h"
#include "gui/editor/EditorTestSupport.h"
#include "gui/editor/LiveViewTestSupport.h"
#include "gui/toolkit/FittedText.h"

#include <optional>
#include <random>
#include <thread>

using namespace voicevartest;

namespace
{
class VoiceVarWindowTest : public VoiceVarFixture
{
protected:
    // Seeds the draws from a fixed generator, so a run repeats.
    void seedDraws (std::uint32_t seed)
    {
        window->randomDevice = [generator = std::make_shared<std::mt19937> (seed)] { return (std::uint32_t) (*generator)(); };
    }

    std::vector<float> columnValues (const juce::String& suffix)
    {
        std::vector<float> values;
        for (int v = 1; v <= 8; ++v)
            values.push_back (rawOf (processor.voiceVarParameters, "V" + juce::String (v) + suffix));
        return values;
    }

    bool columnSettles (const juce::String& suffix, const std::function<bool (float)>& holds)
    {
        return runMessagesUntil ([&]
        {
            for (auto value : columnValues (suffix))
                if (! holds (value))
                    return false;
            return true;
        });
    }
};

// The window on the test display, clicked through its window as a user's
// mouse clicks.
class VoiceVarWindowOnDesktop : public VoiceVarFixture
{
protected:
    void SetUp() override {}

    void show (int editorWidth)
    {
        build (editorWidth);
        open ({ 1, 1, 1, 1, 1, 1, 1 }, 8);
        desktopWindow = std::make_unique<guitest::ScopedDesktopWindow> (*frame, juce::Point<int> (20, 20));
    }

    void TearDown() override
    {
        desktopWindow.reset();
        VoiceVarFixture::TearDown();
    }

    // A press and a release in the middle of a bar, at a time of the test's
    // choosing, so that two clicks make a double-click on any machine. They
    // come to the window as the display would send them, without moving the
    // display's own pointer: the display reports each move of its pointer,
    // late on a loaded machine, and a report of where it was before arriving
    // while the button is down would make the click a drag.
    void clickAt (juce::Slider& bar, juce::int64 time)
    {
        auto* peer = bar.getPeer();
        ASSERT_NE (peer, nullptr) << "the bar is not on the display";
        const auto onScreen = bar.localPointToGlobal (bar.getLocalBounds().getCentre());
        pressReports.pressedAt = onScreen;
        for (const auto& [buttons, at] : { std::pair { knobtest::leftButton, time }, std::pair { juce::ModifierKeys(), time + 30 } })
        {
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons()
                                                       .withFlags (buttons.withOnlyMouseButtons().getRawFlags());
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (onScreen.toFloat()),
                                    buttons, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, at);
            runMessages (5);
        }
        pressReports.pressedAt.reset();
    }

    // Counts the presses that a report of the pointer somewhere else (the
    // display's, or any other) made a drag: that click was not the click the
    // test meant, and is made again.
    struct PressReports : juce::MouseListener
    {
        PressReports() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
        ~PressReports() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

        void mouseDrag (const juce::MouseEvent& e) override
        {
            // Closer than the framework's least drag is no drag.
            if (pressedAt.has_value() && e.getScreenPosition().getDistanceFrom (*pressedAt) >= 4)
                ++strayDrags;
        }

        std::optional<juce::Point<int>> pressedAt;
        int strayDrags = 0;
    };

    // Runs attempt (which clicks) until none of its presses was dragged by a
    // stray report of the pointer; false if that never happened.
    bool withCleanClicks (const std::function<void()>& attempt)
    {
        for (int tries = 0; tries < 10; ++tries)
        {
            const auto strayBefore = pressReports.strayDrags;
            attempt();
            if (pressReports.strayDrags == strayBefore)
                return true;
        }
        return false;
    }

    PressReports pressReports;
    std::unique_ptr<guitest::ScopedDesktopWindow> desktopWindow;
};
} // namespace

TEST_F (VoiceVarWindowTest, ControlsAreBoundToTheirParameters)
{
    auto& w = *window;
    for (int c = 0; c < VoiceVarWindow::numColumns; ++c)
    {
        EXPECT_EQ (w.columnLabels[(size_t) c].getText(), w.columnLabels[(size_t) c].getName());
        EXPECT_EQ (w.distroBars[(size_t) c].getParentComponent(), &w) << c;
        EXPECT_EQ (w.limitBars[(size_t) c].getParentComponent(), &w) << c;
    }
    EXPECT_EQ (w.columnLabels[0].getText(), "DETUNE");
    EXPECT_EQ (w.columnLabels[17].getText(), "FIL R");
    EXPECT_TRUE (w.presetBar.isVariation);
    EXPECT_EQ (w.randomizeAllButton.getButtonText(), "RANDOMIZE ALL");
    EXPECT_EQ (w.closeButton.getButtonText(), "CLOSE");
    EXPECT_EQ (w.distroHeader.getText(), "RANDOM STD. DEV");
    EXPECT_EQ (w.limitHeader.getText(), "RANDOM LIMIT");
    EXPECT_EQ (w.adsrSlopLabel.getText(), "ADSR SLOP");
    EXPECT_EQ (w.filterAdsrSlopLabel.getText(), "FILTER ADSR SLOP");

    // Each bar follows its own parameter, the resonance spread spelled with its M.
    struct Case
    {
        int column;
        bool limit;
        const char* id;
        float value;
    };
    const Case cases[] = { { columnOf ("RESONANCE"), false, "RANDMRESODISTRO", 0.5f },
                           { columnOf ("RESONANCE"), true, "RANDRESOMINMAX", 2.0f },
                           { columnOf ("OSC4"), false, "RANDOMOSC4DISTRO", 12.0f },
                           { columnOf ("FIL R"), true, "RANDFILRMINMAX", 3.0f } };
    for (const auto& c : cases)
    {
        setRaw (processor.voiceVarParameters, c.id, c.value);
        auto& bar = (c.limit ? w.limitBars : w.distroBars)[(size_t) c.column];
        EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (bar.getValue() - c.value) < 1e-4; })) << c.id;
    }

    // The voice rows, in record order, voice 3 of the cutoff column.
    setRaw (processor.voiceVarParameters, "V3CUTOFF", -150.0f);
    EXPECT_TRUE (runMessagesUntil ([&] { return w.entryOf (2, columnOf ("CUTOFF")).getValue() == -150.0; }));

    // The slop knobs edit the main state.
    w.adsrSlopKnob.setValue (1.5, juce::sendNotificationSync);
    EXPECT_NEAR (rawOf (processor.parameters, "ADSRSLOP"), 1.5f, 1e-3);
}

TEST_F (VoiceVarWindowTest, LaysOutAsTheEditorPlacesItAtWidth1000)
{
    open ({ 1, 1, 1, 1, 1, 1, 1 }, 8);
    auto& w = *window;
    EXPECT_EQ (w.getPosition(), juce::Point<int> (11, 11));
    EXPECT_EQ (w.getWidth(), 978);
    EXPECT_EQ (w.presetBar.getBounds(), juce::Rectangle<int> (16, 22, 209, 44));
    EXPECT_EQ (w.randomizeAllButton.getBounds(), juce::Rectangle<int> (385, 22, 82, 44));
    EXPECT_EQ (w.closeButton.getX(), 901);
    EXPECT_EQ (w.closeButton.getWidth(), 66);
    EXPECT_EQ (w.closeButton.getHeight(), 44);
    EXPECT_EQ (w.voiceRows[0]->getPosition(), juce::Point<int> (5, 165));
    EXPECT_EQ (w.voiceRows[0]->voiceLabel.getText(), "VOICE 1");
    EXPECT_EQ (w.voiceRows[7]->voiceLabel.getText(), "VOICE 8");
    EXPECT_GT (w.voiceRows[7]->getY(), w.voiceRows[6]->getY());

    for (int c = 0; c < VoiceVarWindow::numColumns; ++c)
    {
        SCOPED_TRACE (c);
        const auto& title = w.columnLabels[(size_t) c];
        EXPECT_EQ (title.getY(), 77);
        EXPECT_EQ (w.randomButtons[(size_t) c].getY(), 102) << "below the title, midway to the spread bar";
        EXPECT_EQ (w.clearButtons[(size_t) c].getX(), w.randomButtons[(size_t) c].getRight());
        EXPECT_EQ (w.distroBars[(size_t) c].getY(), 121);
        EXPECT_EQ (w.limitBars[(size_t) c].getY(), 143);
        // Over the column's entry in voice row 1.
        const auto entry = w.getLocalArea (w.voiceRows[0].get(), w.entryOf (0, c).getBounds());
        EXPECT_EQ (w.distroBars[(size_t) c].getX(), entry.getX());
        EXPECT_EQ (w.limitBars[(size_t) c].getWidth(), entry.getWidth());
    }
    EXPECT_EQ (w.distroHeader.getY(), 104);
    EXPECT_EQ (w.limitHeader.getY(), 126);
    EXPECT_TRUE (w.presetBar.isAlwaysOnTop());

    EXPECT_TRUE (w.hitTest (0, 0));
    EXPECT_TRUE (w.hitTest (w.getWidth() - 1, w.getHeight() - 1));
    EXPECT_FALSE (w.hitTest (w.getWidth(), 0));
    EXPECT_FALSE (w.hitTest (0, w.getHeight()));
    EXPECT_FALSE (w.hitTest (-1, 5));
}

TEST_F (VoiceVarWindowTest, SwitchedOffOscillatorsAndUnusedVoicesAreDimmed)
{
    const auto cyanOn = Palette::cyan.withAlpha ((juce::uint8) 0x66);
    const auto cyanOff = Palette::cyan.withAlpha ((juce::uint8) 0x1a);
    auto& w = *window;
    const auto osc3 = columnOf ("OSC3");

    for (auto off : { 0.0f, 0.999f, 0.5f })
    {
        SCOPED_TRACE (off);
        open ({ 1, 1, off, 1, 1, 1, 1 }, 8);
        EXPECT_FLOAT_EQ (w.columnLabels[(size_t) osc3].getAlpha(), 0.2f);
        EXPECT_FLOAT_EQ (w.randomButtons[(size_t) osc3].getAlpha(), 0.2f);
        EXPECT_FLOAT_EQ (w.clearButtons[(size_t) osc3].getAlpha(), 0.2f);
        EXPECT_EQ (w.distroBars[(size_t) osc3].findColour (juce::Slider::trackColourId), cyanOff);
        EXPECT_EQ (w.limitBars[(size_t) osc3].findColour (juce::Slider::textBoxTextColourId),
                   juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        EXPECT_EQ (w.voiceRows[4]->entry (4).findColour (juce::Slider::trackColourId), cyanOff) << "the rows' OSC3 entries";
        EXPECT_FLOAT_EQ (w.columnLabels[(size_t) osc3 + 1].getAlpha(), 1.0f);
        EXPECT_EQ (w.distroBars[(size_t) osc3 + 1].findColour (juce::Slider::trackColourId), cyanOn);
    }

    open ({ 1, 1, 1, 1, 1, 1, 1 }, 8);
    EXPECT_FLOAT_EQ (w.columnLabels[(size_t) osc3].getAlpha(), 1.0f);
    EXPECT_EQ (w.distroBars[(size_t) osc3].findColour (juce::Slider::trackColourId), cyanOn);
    // The filter envelope is cyan too, never faint; the red group keeps its colour.
    EXPECT_EQ (w.distroBars[(size_t) columnOf ("FIL A")].findColour (juce::Slider::trackColourId), cyanOn);
    EXPECT_EQ (w.limitBars[(size_t) columnOf ("CUTOFF")].findColour (juce::Slider::backgroundColourId),
               Palette::red.withAlpha ((juce::uint8) 0x2e));

    struct Case
    {
        int voices, rowsInUse;
    };
    for (const auto& c : { Case { 3, 3 }, Case { 8, 8 }, Case { 1, 1 }, Case { 0, 0 }, Case { 9, 0 } })
    {
        open ({ 1, 1, 1, 1, 1, 1, 1 }, c.voices);
        for (int v = 0; v < 8; ++v)
            EXPECT_FLOAT_EQ (w.voiceRows[(size_t) v]->getAlpha(), v < c.rowsInUse ? 1.0f : 0.2f)
                << c.voices << " voices, row " << v + 1;
    }
}

TEST_F (VoiceVarWindowTest, DrawsAreCauchyClampedToTheBounds)
{
    seedDraws (1234);
    const int draws = 4000;
    int atLimit = 0, atZero = 0;
    for (int i = 0; i < draws; ++i)
    {
        const auto bipolar = window->drawRandomOffset (-0.7f, 0.7f, 0.3f);
        ASSERT_TRUE (bipolar >= -0.7f && bipolar <= 0.7f) << bipolar;
        atLimit += std::abs (bipolar) == 0.7f ? 1 : 0;

        const auto envelope = window->drawRandomOffset (0.0f, 4.0f, 1.0f);
        ASSERT_TRUE (envelope >= 0.0f && envelope <= 4.0f) << envelope;
        atZero += envelope == 0.0f ? 1 : 0;
    }
    // P(|X| > 0.7 / 0.3) for a Cauchy value is about 0.26; half of all draws are negative.
    EXPECT_NEAR ((double) atLimit / draws, 0.26, 0.03);
    EXPECT_NEAR ((double) atZero / draws, 0.5, 0.03);

    // A spread that is not positive gives the upper bound, as does a seed of 0.
    for (auto spread : { 0.0f, -1.0f, std::nanf ("") })
        EXPECT_EQ (window->drawRandomOffset (-2.0f, 3.0f, spread), 3.0f);
    window->randomDevice = [] { return std::uint32_t (0); };
    EXPECT_TRUE (std::isfinite (window->drawRandomOffset (-2.0f, 3.0f, 1.0f)));
}

TEST_F (VoiceVarWindowTest, RandomButtonDrawsEveryVoiceFromItsOwnBarsAsHostVisibleChanges)
{
    seedDraws (99);
    setRaw (processor.voiceVarParameters, "RANDMASTDETUNEDISTRO", 0.3f);
    setRaw (processor.voiceVarParameters, "RANDMASTDETUNEMINMAX", 0.7f);
    setRaw (processor.voiceVarParameters, "RANDCUTOFFDISTRO", 0.0f);   // another column's bars do not matter
    runMessages (20);
    open ({ 1, 1, 1, 1, 1, 1, 1 }, 3);

    knobtest::HostRecorder host (*processor.voiceVarParameters.getParameter ("V8MASTERDETUNE"));
    click (window->randomButtons[(size_t) columnOf ("DETUNE")]);
    ASSERT_TRUE (columnSettles ("MASTERDETUNE", [] (float v) { return v != 0.0f; }));

    for (auto value : columnValues ("MASTERDETUNE"))
    {
        EXPECT_LE (std::abs (value), 0.7f + 1e-4f);
        EXPECT_NEAR (value * 1000.0f, std::round (value * 1000.0f), 1e-2) << "on the 0.001 grid";
    }
    EXPECT_FALSE (host.values.empty()) << "voices above the voice count are drawn too, and the host hears it";

    // Spread 0: every voice gets the limit, on an envelope column as well.
    setRaw (processor.voiceVarParameters, "RANDAMPRDISTRO", 0.0f);
    setRaw (processor.voiceVarParameters, "RANDAMPRMINMAX", 2.5f);
    runMessages (20);
    click (window->randomButtons[(size_t) columnOf ("AMP R")]);
    EXPECT_TRUE (columnSettles ("RELEASE", [] (float v) { return std::abs (v - 2.5f) < 1e-4f; }));
}

TEST_F (VoiceVarWindowTest, RandomizeAllUsesEachColumnsOwnBarsOnce)
{
    // With every spread at 0 each entry lands on its column's limit (within
    // the entry's range): one limit per column shows whose bars were read.
    struct Case
    {
        const char* title;
        const char* suffix;
        const char* limitId;
        float limit, expected;
    };
    const Case cases[] = { { "DETUNE", "MASTERDETUNE", "RANDMASTDETUNEMINMAX", 1.5f, 1.5f },
                           { "CUTOFF", "CUTOFF", "RANDCUTOFFMINMAX", 250.0f, 250.0f },
                           { "RESONANCE", "RESO", "RANDRESOMINMAX", 0.4f, 0.4f },
                           { "OSC5", "OSC5DETUNE", "RANDOMOSC5MINMAX", 7.0f, 7.0f },
                           { "AMP S", "SUSTAIN", "RANDAMPSMINMAX", 12.0f, 10.0f },
                           { "FIL D", "FILTERDECAY", "RANDFILDMINMAX", 0.3f, 0.3f } };
    for (int c = 0; c < VoiceVarWindow::numColumns; ++c)
        window->distroBars[(size_t) c].setValue (0.0, juce::sendNotificationSync);
    for (const auto& c : cases)
        setRaw (processor.voiceVarParameters, c.limitId, c.limit);
    runMessages (20);

    click (window->randomizeAllButton);
    for (const auto& c : cases)
        EXPECT_TRUE (columnSettles (c.suffix, [&] (float v) { return std::abs (v - c.expected) < 1e-4f; })) << c.title;
}

TEST_F (VoiceVarWindowTest, ClearSetsTheColumnToZeroAndAnAllZeroColumnNotifiesNothing)
{
    for (int v = 1; v <= 8; ++v)
        setRaw (processor.voiceVarParameters, "V" + juce::String (v) + "OSC2DETUNE", 3.0f);
    runMessages (20);

    ASSERT_NEAR (window->entryOf (7, columnOf ("OSC2")).getValue(), 3.0, 1e-3);
    click (window->clearButtons[(size_t) columnOf ("OSC2")]);
    // Zero as the parameter's float mapping stores it (within a few millionths).
    EXPECT_TRUE (columnSettles ("OSC2DETUNE", [] (float v) { return std::abs (v) < 1e-4f; }));

    knobtest::HostRecorder host (*processor.voiceVarParameters.getParameter ("V1FILTERSUSTAIN"));
    click (window->clearButtons[(size_t) columnOf ("FIL S")]);
    runMessages (50);
    EXPECT_TRUE (host.values.empty());
    EXPECT_EQ (host.gestureStarts.load(), 0);
}

TEST_F (VoiceVarWindowTest, BarsRefuseTextThatIsNoFiniteNumber)
{
    auto& spread = window->distroBars[(size_t) columnOf ("DETUNE")];
    auto& entry = window->entryOf (0, columnOf ("DETUNE"));
    for (auto* bar : { &spread, &entry })
    {
        bar->setValue (0.5, juce::sendNotificationSync);
        for (auto text : { "nan", "NaN", "inf", "-inf" })
            EXPECT_EQ (bar->getValueFromText (text), bar->getValue()) << text;
        EXPECT_NEAR (bar->getValueFromText ("0.25"), 0.25, 1e-3);
    }
}

TEST_F (VoiceVarWindowTest, CloseHidesBeforeItsHookAndThePresetBarReportsChoices)
{
    window->setVisible (true);
    click (window->closeButton);
    EXPECT_FALSE (window->isVisible()) << "no hook: only hidden";

    window->setVisible (true);
    bool visibleInHook = true;
    window->closeHook = [&] { visibleInHook = window->isVisible(); };
    click (window->closeButton);
    EXPECT_FALSE (visibleInHook);

    EXPECT_NO_THROW (window->presetBar.onPresetSelected ("Wide"));
    std::vector<juce::String> reported;
    window->presetLoadedHook = [&] (juce::String name) { reported.push_back (name); };
    window->presetBar.onPresetSelected ("Wide");
    EXPECT_EQ (reported, std::vector<juce::String> { "Wide" });
}

TEST_F (VoiceVarWindowTest, ParametersAutomatedFromAnotherThreadReachTheWindowOnTheMessageThread)
{
    frame->setVisible (true);
    open ({ 1, 1, 1, 1, 1, 1, 1 }, 8);
    auto& recorder = liveviews::RepaintRecorder::installOn (*window);

    std::thread host ([this]
    {
        for (int v = 1; v <= 8; ++v)
            setRaw (processor.voiceVarParameters, "V" + juce::String (v) + "CUTOFF", 100.0f * (float) v);
        setRaw (processor.voiceVarParameters, "RANDOMOSC1MINMAX", 20.0f);
        setRaw (processor.parameters, "ADSRSLOP", 1.0f);
    });
    host.join();

    EXPECT_TRUE (runMessagesUntil ([&] { return window->entryOf (7, columnOf ("CUTOFF")).getValue() == 800.0; }));
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (window->limitBars[(size_t) columnOf ("OSC1")].getValue() - 20.0) < 0.05; }));
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (window->adsrSlopKnob.getValue() - 1.0) < 1e-3; }));
    EXPECT_EQ (recorder.offMessageThread, 0);
}

// Each column's title, its two buttons and its two bars, at the editor's
// default and minimum sizes: the icons sit below the title's letters, the
// bars apart, and the pair centred over its column (a title may reach
// beyond its column into the gap after it).
TEST_F (VoiceVarWindowTest, ColumnControlsNeverCoverOneAnother)
{
    for (auto editorWidth : { guitest::defaultEditorWidth, 600 })
    {
        SCOPED_TRACE (editorWidth);
        build (editorWidth);
        open ({ 1, 1, 1, 1, 1, 1, 1 }, 8);
        auto& w = *window;

        std::vector<std::pair<juce::String, juce::Rectangle<int>>> controls;
        for (int c = 0; c < VoiceVarWindow::numColumns; ++c)
        {
            const auto title = w.columnLabels[(size_t) c].getText();
            controls.push_back ({ title + " title", w.columnLabels[(size_t) c].getBounds() });
            controls.push_back ({ title + " random", w.randomButtons[(size_t) c].getBounds() });
            controls.push_back ({ title + " clear", w.clearButtons[(size_t) c].getBounds() });
            controls.push_back ({ title + " spread", w.distroBars[(size_t) c].getBounds() });
            controls.push_back ({ title + " limit", w.limitBars[(size_t) c].getBounds() });

            const auto pair = w.randomButtons[(size_t) c].getBounds().getUnion (w.clearButtons[(size_t) c].getBounds());
            EXPECT_NEAR (pair.getCentreX(), w.distroBars[(size_t) c].getBounds().getCentreX(), 2) << title;
            EXPECT_GT (pair.getWidth(), 0) << title;
        }
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE (controls[i].second.intersects (controls[j].second))
                    << controls[i].first << " " << controls[i].second.toString() << " covers " << controls[j].first << " "
                    << controls[j].second.toString();
    }
}

// The column titles read as columns at the editor's default and minimum
// sizes: between two titles that hold a space ("AMP A", "AMP D") the empty
// stretch is clearly wider than the space inside them, and every title's
// letters stay inside its own bounds.
TEST_F (VoiceVarWindowTest, ColumnTitlesReadApart)
{
    // The inked stretch of a title, in the window's coordinates, and its
    // widest empty run of columns between letters.
    struct Ink
    {
        int left = 0, right = 0, widestInnerGap = 0;
    };
    const auto inkOf = [] (juce::Label& title)
    {
        const auto image = guitest::snapshot (title);
        std::vector<bool> inked ((size_t) image.getWidth(), false);
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                inked[(size_t) x] = inked[(size_t) x] || image.getPixelAt (x, y).getAlpha() > 96;
        Ink ink;
        const auto first = std::find (inked.begin(), inked.end(), true);
        const auto last = std::find (inked.rbegin(), inked.rend(), true);
        if (first == inked.end())
            return ink;
        ink.left = title.getX() + (int) (first - inked.begin());
        ink.right = title.getX() + (int) (inked.rend() - last);
        for (auto x = first, runStart = first; x != inked.end() && x < last.base(); ++x)
            if (*x)
                runStart = x + 1;
            else
                ink.widestInnerGap = std::max (ink.widestInnerGap, (int) (x + 1 - runStart));
        return ink;
    };

    for (auto editorWidth : { guitest::defaultEditorWidth, 600 })
    {
        build (editorWidth);
        open ({ 1, 1, 1, 1, 1, 1, 1 }, 8);
        auto& titles = window->columnLabels;
        for (auto c : { columnOf ("AMP A"), columnOf ("AMP D"), columnOf ("AMP S"), columnOf ("FIL A"), columnOf ("FIL D"),
                        columnOf ("FIL S") })
        {
            SCOPED_TRACE (juce::String (editorWidth) + " " + titles[(size_t) c].getText());
            const auto left = inkOf (titles[(size_t) c]), right = inkOf (titles[(size_t) c + 1]);
            ASSERT_GT (left.widestInnerGap, 0) << "the space inside the title";
            EXPECT_GE (right.left - left.right, 1.5 * std::max (left.widestInnerGap, right.widestInnerGap))
                << "between " << left.right << " and " << right.left << ", inside " << left.widestInnerGap;
        }
        for (auto& title : titles)
        {
            const auto ink = inkOf (title);
            EXPECT_GE (ink.left, title.getX()) << title.getText();
            EXPECT_LE (ink.right, title.getRight()) << title.getText();
        }

        // Any two titles side by side ("RESONANCE" running on over its gap
        // beside "OSC1") stand clearly apart.
        const auto fontHeight = 2.0f * frame->editorScale.unit;
        for (size_t c = 0; c + 1 < titles.size(); ++c)
        {
            const auto left = inkOf (titles[c]), right = inkOf (titles[c + 1]);
            EXPECT_GE ((float) (right.left - left.right), 0.3f * fontHeight)
                << editorWidth << ": " << titles[c].getText() << " and " << titles[c + 1].getText();
        }
    }
}

// What the value boxes show, read back from the glyphs they draw, at the
// editor's default and minimum sizes: every digit before the point, never a
// cut-off or squeezed number, and zero without a sign.
TEST_F (VoiceVarWindowTest, ValueBoxesShowTheWholeNumber)
{
    enum Bar
    {
        spread = -2,
        limit = -1
    };
    struct Case
    {
        const char* id;
        float value;
        int voice;   // 1 to 8 for an entry, or the window's spread or limit bar
        const char* column;
    };
    const Case cases[] = {
        { "V1MASTERDETUNE", -53.456f, 1, "DETUNE" }, { "V2MASTERDETUNE", -0.213f, 2, "DETUNE" },
        { "V1OSC1DETUNE", -100.0f, 1, "OSC1" },      { "V1CUTOFF", -2000.0f, 1, "CUTOFF" },
        { "V2CUTOFF", 1999.0f, 2, "CUTOFF" },        { "V1ATTACK", 0.7f, 1, "AMP A" },
        { "V2SUSTAIN", -9.99f, 2, "AMP S" },         { "V3ATTACK", -0.004f, 3, "AMP A" },
        { "V3RESO", 0.0f, 3, "RESONANCE" },          { "V3DECAY", 0.0f, 3, "AMP D" },
        { "V3FILTERSUSTAIN", 0.0f, 3, "FIL S" },     { "RANDCUTOFFMINMAX", 100.0f, limit, "CUTOFF" },
        { "RANDMASTDETUNEDISTRO", 0.3f, spread, "DETUNE" }, { "RANDOMOSC1MINMAX", 100.0f, limit, "OSC1" },
        { "RANDAMPADISTRO", 12.0f, spread, "AMP A" }, { "RANDFILADISTRO", 99.999f, spread, "FIL A" },
        { "V2OSC1DETUNE", 0.7f, 2, "OSC1" },        { "V3OSC1DETUNE", -1.5f, 3, "OSC1" },
    };

    for (auto editorWidth : { guitest::defaultEditorWidth, 600 })
    {
        build (editorWidth);
        open ({ 1, 1, 1, 1, 1, 1, 1 }, 8);
        const auto fontHeight = 2.0f * frame->editorScale.unit;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (editorWidth) + " " + c.id);
            setRaw (processor.voiceVarParameters, c.id, c.value);
            auto& bar = c.voice == spread ? window->distroBars[(size_t) columnOf (c.column)]
                      : c.voice == limit  ? window->limitBars[(size_t) columnOf (c.column)]
                                          : window->entryOf (c.voice - 1, columnOf (c.column));
            runMessages (5);

            // The parameter's own text: the whole value at its full decimals.
            const auto full = bar.getTextFromValue (bar.getValue());
            const auto shown = shownText (valueBoxOf (bar));
            ASSERT_TRUE (shown.text.containsOnly ("0123456789.-")) << shown.text;
            const auto fullDecimals = full.fromFirstOccurrenceOf (".", false, false).length();
            const auto shownDecimals = shown.text.fromFirstOccurrenceOf (".", false, false).length();

            EXPECT_LE (shownDecimals, fullDecimals) << full << " shown as " << shown.text;
            EXPECT_NEAR (shown.text.getDoubleValue(), full.getDoubleValue(), 0.5 * std::pow (10.0, -shownDecimals) + 1e-9)
                << full << " shown as " << shown.text;
            EXPECT_LE (std::abs (shown.text.getDoubleValue() - full.getDoubleValue()), 0.1 * std::abs (full.getDoubleValue()) + 1e-9)
                << "rounded away: " << full << " shown as " << shown.text;
            if (c.value == 0.0f)
                EXPECT_FALSE (shown.text.startsWith ("-")) << "zero has no sign: " << shown.text;

            EXPECT_GE (shown.smallestHeight, VoiceVarEntryLAF::smallestReadable (fontHeight) - 0.01f) << "readable: " << shown.text;
            EXPECT_GE (shown.narrowestScale, FittedText::minimumHorizontalScale - 1.0e-4f) << "squeezed: " << shown.text;
            EXPECT_TRUE (shown.inside) << shown.text;
        }
    }
}

// Every box of a column shows its numbers alike, at the editor's default and
// minimum sizes: the same decimals at the same font height, negative values
// too, however the layout rounds each bar's width; so equal columns (the
// spread row's 0.100s, the voice rows' zeros) read alike from column to
// column. A column gives up decimals only where its widest value cannot fit
// at the smallest readable font.
TEST_F (VoiceVarWindowTest, EveryBoxOfAColumnShowsTheSameDecimals)
{
    struct Case
    {
        const char* column;
        const char* suffix;
        std::array<float, 8> voices;
        int decimalsAtDefaultSize;   // -1: not asked
    };
    const Case cases[] = {
        { "DETUNE", "MASTERDETUNE", { -0.39f, 0.7f, 0.161f, -0.7f, 0.0f, 0.3f, -0.213f, 0.0f }, 3 },   // a smaller font keeps all three
        { "AMP A", "ATTACK", { 0.7f, -0.39f, 0.161f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 3 },
        { "OSC3", "OSC3DETUNE", { -53.456f, 0.213f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.5f }, -1 },
        { "OSC7", "OSC7DETUNE", { -100.0f, 99.999f, 0.0f, 0.004f, 0.0f, 0.0f, 0.0f, 0.0f }, -1 },   // 0.004 keeps its digit
        { "CUTOFF", "CUTOFF", { -2000.0f, 37.0f, 0.0f, 1999.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0 },
        { "RESONANCE", "RESO", { -1.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 2 },
        { "AMP S", "SUSTAIN", { -9.99f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 2 },
        { "FIL R", "FILTERRELEASE", { -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 3 },
    };
    const auto decimalsOf = [] (const juce::String& text) { return text.fromFirstOccurrenceOf (".", false, false).length(); };

    for (auto editorWidth : { guitest::defaultEditorWidth, 600 })
    {
        build (editorWidth);
        open ({ 1, 1, 1, 1, 1, 1, 1 }, 8);
        for (const auto& c : cases)
            for (int v = 0; v < 8; ++v)
                setRaw (processor.voiceVarParameters, "V" + juce::String (v + 1) + c.suffix, c.voices[(size_t) v]);
        runMessages (5);

        // A column of numbers: a column's eight voices, or one spread or limit bar.
        struct Shown
        {
            juce::String name;
            juce::StringArray full, shown;
            float height = 0.0f;
        };
        std::vector<Shown> shownColumns;
        const auto read = [&] (const juce::String& name, std::vector<juce::Slider*> bars)
        {
            SCOPED_TRACE (juce::String (editorWidth) + " " + name);
            Shown column { name, {}, {}, 0.0f };
            auto widestFull = 0.0f, narrowestRoom = std::numeric_limits<float>::max();
            for (auto* bar : bars)
            {
                auto& box = valueBoxOf (*bar);
                const auto shown = shownText (box);
                column.full.add (bar->getTextFromValue (bar->getValue()));
                column.shown.add (shown.text);
                if (column.shown.size() == 1)
                    column.height = shown.smallestHeight;
                EXPECT_EQ (decimalsOf (shown.text), decimalsOf (column.shown[0])) << column.shown.joinIntoString (" ");
                EXPECT_NEAR (shown.smallestHeight, column.height, 0.01f) << shown.text << " beside " << column.shown[0];

                const auto font = box.getLookAndFeel().getLabelFont (box);
                const auto readable = VoiceVarEntryLAF::smallestReadable (2.0f * frame->editorScale.unit);
                widestFull = std::max (widestFull, font.withHeight (readable).withHorizontalScale (FittedText::minimumHorizontalScale)
                                                       .getStringWidthFloat (column.full.strings.getLast()));
                narrowestRoom = std::min (narrowestRoom, (float) box.getBorderSize().subtractedFrom (box.getLocalBounds()).getWidth());
            }
            if (decimalsOf (column.shown[0]) < decimalsOf (column.full[0]))
                EXPECT_GT (widestFull, narrowestRoom) << "decimals given up though the widest value fits a smaller font: "
                                                      << column.full.joinIntoString (" ");
            shownColumns.push_back (column);
        };

        for (int c = 0; c < VoiceVarWindow::numColumns; ++c)
        {
            std::vector<juce::Slider*> voices;
            for (int v = 0; v < 8; ++v)
                voices.push_back (&window->entryOf (v, c));
            read (window->columnLabels[(size_t) c].getText(), voices);
            read (window->columnLabels[(size_t) c].getText() + " spread", { &window->distroBars[(size_t) c] });
            read (window->columnLabels[(size_t) c].getText() + " limit", { &window->limitBars[(size_t) c] });
        }

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (editorWidth) + " " + c.column);
            const auto& column = *std::find_if (shownColumns.begin(), shownColumns.end(),
                                                [&] (const Shown& s) { return s.name == c.column; });
            if (editorWidth == guitest::defaultEditorWidth && c.decimalsAtDefaultSize >= 0)
                EXPECT_EQ (decimalsOf (column.shown[0]), c.decimalsAtDefaultSize) << column.shown.joinIntoString (" ");
        }

        // Equal values read alike from column to column.
        for (const auto& a : shownColumns)
            for (const auto& b : shownColumns)
                if (&a < &b && a.full == b.full)
                {
                    EXPECT_EQ (a.shown, b.shown) << editorWidth << ": " << a.name << " and " << b.name << " show "
                                                 << a.shown.joinIntoString (" ") << " and " << b.shown.joinIntoString (" ");
                    EXPECT_NEAR (a.height, b.height, 0.01f) << editorWidth << ": " << a.name << " and " << b.name;
                }
    }
}

TEST_F (VoiceVarWindowOnDesktop, ADoubleClickOnABarReturnsItToZero)
{
    GUITEST_REQUIRE_DISPLAY();
    show (guitest::defaultEditorWidth);

    struct Case
    {
        const char* id;
        float value;
        juce::Slider& bar;
    };
    const Case cases[] = { { "V2CUTOFF", -300.0f, window->entryOf (1, columnOf ("CUTOFF")) },
                           { "V8OSC3DETUNE", 12.5f, window->entryOf (7, columnOf ("OSC3")) },
                           { "V1FILTERRELEASE", 4.0f, window->entryOf (0, columnOf ("FIL R")) } };
    auto time = juce::Time::currentTimeMillis();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // What the double-click and a third click of the same run left.
        bool editedAfterTwo = true, editedAfterThree = true, returned = false, heard = false;
        int gestureStarts = -1, gestureEnds = -2;
        juce::String shown;
        ASSERT_TRUE (withCleanClicks ([&]
        {
            valueBoxOf (c.bar).hideEditor (true);
            setRaw (processor.voiceVarParameters, c.id, c.value);
            ASSERT_TRUE (runMessagesUntil ([&] { return std::abs (c.bar.getValue() - c.value) < 1e-3; }));

            knobtest::HostRecorder host (*processor.voiceVarParameters.getParameter (c.id));
            clickAt (c.bar, time);
            clickAt (c.bar, time + 100);
            editedAfterTwo = valueBoxOf (c.bar).isBeingEdited();
            returned = runMessagesUntil ([&] { return std::abs (rawOf (processor.voiceVarParameters, c.id)) < 1e-4f; });
            heard = ! host.values.empty();
            gestureStarts = host.gestureStarts.load();
            gestureEnds = host.gestureEnds.load();
            shown = valueBoxOf (c.bar).getText();

            clickAt (c.bar, time + 200);
            editedAfterThree = valueBoxOf (c.bar).isBeingEdited();
            time += 2000;
        }));

        EXPECT_FALSE (editedAfterTwo) << "the box the first click opened is closed again";
        EXPECT_TRUE (returned) << rawOf (processor.voiceVarParameters, c.id);
        EXPECT_TRUE (heard) << "the host hears the return to 0";
        EXPECT_EQ (gestureStarts, gestureEnds);
        EXPECT_EQ (shown, c.bar.getTextFromValue (0.0));
        EXPECT_FALSE (editedAfterThree) << "a third click of the same run opens nothing either";
    }

    // One click still opens the box for typing, and what is typed is kept.
    auto& bar = window->entryOf (2, columnOf ("AMP R"));
    ASSERT_TRUE (withCleanClicks ([&]
    {
        valueBoxOf (bar).hideEditor (true);
        clickAt (bar, time);
        time += 2000;
    }));
    auto* typing = valueBoxOf (bar).getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    typing->setText ("1.25", false);
    valueBoxOf (bar).hideEditor (false);
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (rawOf (processor.voiceVarParameters, "V3RELEASE") - 1.25f) < 1e-4f; }));
}

// Opened for typing, a box shows its whole value in view at the editor's
// default and minimum sizes, every character of it, nothing scrolled away, in
// a font as large as any box's: a bar too narrow for that widens over its
// neighbours, inside the window, while the value is typed, and returns.
TEST_F (VoiceVarWindowOnDesktop, AClickOpensTheBoxWithTheWholeValueInView)
{
    GUITEST_REQUIRE_DISPLAY();
    struct Case
    {
        const char* id;
        float value;
        const char* column;
        int voice;   // 1 to 8, or 0 for the column's spread bar
    };
    const Case cases[] = { { "V1ATTACK", 0.7f, "AMP A", 1 },        { "V2MASTERDETUNE", -53.123f, "DETUNE", 2 },
                           { "V3CUTOFF", -2000.0f, "CUTOFF", 3 },   { "V4RESO", -1.5f, "RESONANCE", 4 },
                           { "V8FILTERRELEASE", -9.5f, "FIL R", 8 }, { "RANDMASTDETUNEDISTRO", 99.5f, "DETUNE", 0 } };

    auto time = juce::Time::currentTimeMillis();
    for (auto editorWidth : { guitest::defaultEditorWidth, 600 })
    {
        show (editorWidth);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (editorWidth) + " " + c.id);
            auto& bar = c.voice == 0 ? window->distroBars[(size_t) columnOf (c.column)]
                                     : window->entryOf (c.voice - 1, columnOf (c.column));
            const auto placed = bar.getBounds();
            auto tallestShown = 0.0f;
            for (int column = 0; column < VoiceVarWindow::numColumns; ++column)
                for (auto* shownBar : { &window->entryOf (0, column), &window->distroBars[(size_t) column] })
                    tallestShown = std::max (tallestShown, shownText (valueBoxOf (*shownBar)).smallestHeight);

            juce::String full;
            ASSERT_TRUE (withCleanClicks ([&]
            {
                valueBoxOf (bar).hideEditor (true);
                setRaw (processor.voiceVarParameters, c.id, c.value);
                runMessagesUntil ([&] { return std::abs (bar.getValue() - c.value) < 1e-3; });
                full = bar.getTextFromValue (bar.getValue());
                clickAt (bar, time);
                time += 2000;
            }));
            auto* typing = valueBoxOf (bar).getCurrentTextEditor();
            ASSERT_NE (typing, nullptr);
            EXPECT_EQ (typing->getText(), full);
            const auto inView = typing->getTextBounds ({ 0, full.length() }).getBounds();
            EXPECT_GE (inView.getX(), 0) << inView.toString() << " in " << typing->getLocalBounds().toString();
            EXPECT_LE (inView.getRight(), typing->getWidth()) << inView.toString() << " in " << typing->getLocalBounds().toString();
            EXPECT_GE (typing->getFont().getHeight(), tallestShown - 0.01f) << "as readable as the boxes";

            auto* area = bar.getParentComponent();
            const auto typingArea = area->getLocalArea (typing, typing->getLocalBounds());
            EXPECT_TRUE (area->getLocalBounds().contains (typingArea)) << typingArea.toString();
            EXPECT_EQ (typingArea.getCentreY(), placed.getCentreY());

            valueBoxOf (bar).hideEditor (true);
            EXPECT_EQ (bar.getBounds(), placed) << "back in its place";
        }
        desktopWindow.reset();
    }
}
