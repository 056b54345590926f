#pragma once

class AlertWindowComponent;
class PresetComponent;
class PresetsWindow;

// The editor's question before a save replaces a preset file. The three
// components that save through a dialog ask through one overlay, each under
// its number: the main preset bar 0, the preset browser 1, the voice-variance
// window's bar 2. Each shows the question when its dialog chose an existing
// file; OK then saves the pending file of exactly the component that asked,
// keeping the details of the file it replaces that the user did not change;
// CANCEL writes nothing. A bar's save that wrote nothing says why on the same
// overlay, whose OK then does nothing. The editor owns all four and connects
// them once they exist.
void connectOverwriteQuestion (AlertWindowComponent& overlay, PresetComponent& mainBar, PresetsWindow& browser,
                               PresetComponent& voiceVarianceBar);
