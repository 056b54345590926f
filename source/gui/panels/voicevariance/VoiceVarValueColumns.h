#pragma once

#include "gui/panels/voicevariance/VoiceVarBar.h"

#include <vector>

// The columns of numbers of the voice-variance window: a column's eight voice
// entries, and each spread or limit bar on its own. Every box of a column
// shows its value alike, with the same decimals at the same font height and
// width, decided for the column as a whole (VoiceVarEntryLAF::columnFormat) from the
// values it shows, anew whenever one of them changes. All columns fit the same
// room, the narrowest bar's, so that equal values read alike in every column
// however the layout rounds the bars' widths. Owned by the window, which
// outlives the bars' hooks. Message thread.
class VoiceVarValueColumns
{
public:
    VoiceVarValueColumns();
    ~VoiceVarValueColumns();

    void add (std::vector<VoiceVarBar*> bars);

    // At every layout, once the bars have their bounds: the editor's font
    // height, where the columns' fonts start.
    void layOut (float fontHeight);

private:
    struct Column
    {
        std::vector<VoiceVarBar*> bars;
        juce::StringArray decidedFor;   // the texts of the last decision
    };

    void decide (Column&, bool anew);

    std::vector<Column> columns;
    float startHeight = 0.0f, room = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (VoiceVarValueColumns)
};
