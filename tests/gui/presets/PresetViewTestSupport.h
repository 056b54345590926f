#pragma once

// A real processor with both preset managers in the test's own presets root
// (emptied before and after each test; HOME is a fresh folder for the whole
// run), for the preset bar, the browser and the overlay. Dialogs never open:
// a DialogStandIn takes the request a view makes and answers with a file.

#include "gui/GuiTestSupport.h"
#include "gui/presets/AlertWindowComponent.h"
#include "gui/presets/PresetFileDialog.h"
#include "presets/PresetFolder.h"
#include "gui/presets/PresetsWindow.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace presetviewtest
{
// Stands in for a view's file dialog without opening a window: remembers
// each request, holds the result handler of the open one and answers it with
// a chosen file (an empty one for cancel). The view holds the stand-in's
// window as it holds a real one; when it lets go, the window closes
// unanswered.
struct DialogStandIn
{
    struct State
    {
        std::vector<PresetFileDialog::Request> requests;
        PresetFileDialog::ResultHandler pending;
        int opened = 0, closed = 0;
    };

    struct Window
    {
        Window (std::weak_ptr<State> s, int n) : state (std::move (s)), number (n) {}

        std::weak_ptr<State> state;
        int number;

        ~Window()
        {
            if (auto s = state.lock())
            {
                ++s->closed;
                if (s->opened == number)
                    s->pending = nullptr;
            }
        }
    };

    explicit DialogStandIn (PresetFileDialog& dialog)
    {
        dialog.opener = [s = state] (const PresetFileDialog::Request& request, PresetFileDialog::ResultHandler finished)
        {
            s->requests.push_back (request);
            s->pending = std::move (finished);
            return std::static_pointer_cast<void> (std::make_shared<Window> (s, ++s->opened));
        };
    }

    bool isOpen() const { return state->pending != nullptr; }

    void answer (const juce::File& chosen)
    {
        ASSERT_TRUE (isOpen()) << "no dialog is open";
        auto handler = std::move (state->pending);
        state->pending = nullptr;
        handler (chosen);
    }

    std::shared_ptr<State> state = std::make_shared<State>();
    std::vector<PresetFileDialog::Request>& requests = state->requests;
};

class PresetViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PresetFolder::defaultRoot().deleteRecursively();
        processor = std::make_unique<QuorvaneAudioProcessor>();
    }

    void TearDown() override
    {
        runMessages (5);
        if (auto* settings = processor->presetLibrary.userSettings.getUserSettings())
        {
            settings->removeValue ("presetsLocation");
            settings->saveIfNeeded();
        }
        processor.reset();
        PresetFolder::defaultRoot().deleteRecursively();
    }

    PresetManager& mainManager() { return processor->mainPresetManager; }
    PresetManager& varManager() { return processor->varPresetManager; }
    juce::File mainFolder() { return mainManager().getPresetFolder(); }
    juce::File varFolder() { return varManager().getPresetFolder(); }

    // The sound's marker: the output gain, normalised; each test preset is
    // saved with its own, so what a load applied shows here.
    float marker() { return processor->parameters.getParameter ("OUTGAIN")->getValue(); }
    void setMarker (float value) { processor->parameters.getParameter ("OUTGAIN")->setValueNotifyingHost (value); }

    float varMarker() { return processor->voiceVarParameters.getParameter ("V1CUTOFF")->getValue(); }
    void setVarMarker (float value) { processor->voiceVarParameters.getParameter ("V1CUTOFF")->setValueNotifyingHost (value); }

    // A main preset with this sound marker and patch information.
    void saveMain (const juce::String& name, float soundMarker, const juce::String& author = {},
                   const juce::String& type = {}, int rating = 0, const juce::String& notes = {})
    {
        setMarker (soundMarker);
        ASSERT_EQ (mainManager().savePreset (name, author, type, rating, notes), PresetStatus::ok) << name;
    }

    void saveVariation (const juce::String& name, float soundMarker)
    {
        setVarMarker (soundMarker);
        ASSERT_EQ (varManager().savePreset (name, {}, {}, 0, {}), PresetStatus::ok) << name;
    }

    // The patch information a main file holds.
    static std::optional<PresetData> patchInfo (const juce::File& file) { return PresetData::readFromFile (file); }

    std::unique_ptr<QuorvaneAudioProcessor> processor;
};

using guitest::click;

// A click on a row of the browser's table, as the table hands it to its model.
inline void clickRow (PresetsWindow& browser, int row)
{
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &browser.presetTable, &browser.presetTable, juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 1, false);
    browser.presetTable.model->cellClicked (row, 2, event);
}

// A folder the preset folders cannot be made in: a file stands where the
// "Presets" folder would go.
inline juce::File unusableRoot (const juce::File& parent)
{
    const auto root = parent.getChildFile ("Blocked");
    root.createDirectory();
    root.getChildFile ("Presets").replaceWithText ("not a folder");
    return root;
}
// The lines of a report's reason as the panel shows them, and the reason
// they read as one.
inline std::vector<juce::Label*> reasonLines (AlertWindowComponent& panel)
{
    std::vector<juce::Label*> lines { &panel.directoryPathLabel };
    for (auto& line : panel.reasonEndLabels)
        if (line.isVisible())
            lines.push_back (&line);
    return lines;
}

inline juce::String reasonShown (AlertWindowComponent& panel)
{
    juce::StringArray texts;
    for (auto* line : reasonLines (panel))
        texts.add (line->getText());
    return texts.joinIntoString (" ");
}
} // namespace presetviewtest
