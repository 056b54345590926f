/*
 * Links the components purely through callbacks: an asker's number goes into the overlay with the
 * question and returns as the mode of onConfirm, which picks whose pending file is written. The
 * callbacks capture references, so all four objects must still exist whenever one runs.
 */
#include "gui/presets/PresetOverwriteQuestion.h"

#include "gui/presets/AlertWindowComponent.h"
#include "gui/presets/PresetComponent.h"
#include "gui/presets/PresetsWindow.h"

namespace
{
enum Asker
{
    mainBarAsker = 0,
    browserAsker = 1,
    voiceVarianceBarAsker = 2
};
} // namespace

void connectOverwriteQuestion (AlertWindowComponent& overlay, PresetComponent& mainBar, PresetsWindow& browser,
                               PresetComponent& voiceVarianceBar)
{
    mainBar.onOverwriteRequested = [&overlay] { overlay.showOverwriteQuestion (mainBarAsker); };
    browser.onOverwriteRequested = [&overlay] { overlay.showOverwriteQuestion (browserAsker); };
    voiceVarianceBar.onOverwriteRequested = [&overlay] { overlay.showOverwriteQuestion (voiceVarianceBarAsker); };

    // A bar shows no messages of its own: a save that wrote nothing says why here.
    for (auto* bar : { &mainBar, &voiceVarianceBar })
        bar->onSaveFailed = [&overlay] (PresetStatus status, const juce::String& name)
        {
            // The browser is not in this loop because it reports failed saves on an overlay of its
            // own.
            overlay.showSaveFailure (status, name);
        };

    overlay.onConfirm = [&mainBar, &browser, &voiceVarianceBar] (int mode)
    {
        switch (mode)
        {
            case mainBarAsker:          mainBar.savePendingOverwrite(); break;
            // The returned status can be dropped, as the browser has already reported a failure.
            case browserAsker:          browser.savePendingOverwrite(); break;
            case voiceVarianceBarAsker: voiceVarianceBar.savePendingOverwrite(); break;
            default: break;
        }
    };
}
