/*
 * Gives the number boxes of a column one shared text format. Each added bar gets a hook, so a
 * changed value text leads to a new decision for its column alone; a layout measures the room
 * first, then decides every column. The decision stores its format in the bars, where the look
 * finds it when drawing.
 */
#include "gui/panels/voicevariance/VoiceVarValueColumns.h"

#include "gui/panels/voicevariance/VoiceVarValueBox.h"

VoiceVarValueColumns::VoiceVarValueColumns() = default;

VoiceVarValueColumns::~VoiceVarValueColumns()
{
    // The hooks capture this object, so the bars must still exist here.
    for (auto& column : columns)
        for (auto* bar : column.bars)
            bar->onValueTextChanged = nullptr;
}

void VoiceVarValueColumns::add (std::vector<VoiceVarBar*> bars)
{
    // Captured as an index, since adding a later column may move the vector's elements.
    const auto index = columns.size();
    for (auto* bar : bars)
        bar->onValueTextChanged = [this, index] { decide (columns[index], false); };
    columns.push_back ({ std::move (bars), {} });
}

void VoiceVarValueColumns::layOut (float fontHeight)
{
    startHeight = fontHeight;
    room = 0.0f;
    auto first = true;
    for (const auto& column : columns)
        for (const auto* bar : column.bars)
            if (const auto* box = bar->valueBox())
            {
                // Less the box's side borders, a pixel each: bars 30 and 29 wide leave 27 for all
                // columns.
                const auto width = (float) (bar->getWidth() - box->getBorderSize().getLeftAndRight());
                room = first ? width : juce::jmin (room, width);
                first = false;
            }

    for (auto& column : columns)
        decide (column, true);
}

void VoiceVarValueColumns::decide (Column& column, bool anew)
{
    juce::StringArray texts;
    VoiceVarValueBox* someBox = nullptr;
    for (const auto* bar : column.bars)
        if (auto* box = bar->valueBox())
        {
            texts.add (box->getText());
            someBox = box;
        }

    // Before the first layout each box fits its value alone. A box made anew
    // (the bars' colours are set at every layout) brings back the text it
    // had: nothing to decide.
    if (someBox == nullptr || startHeight <= 0.0f || (! anew && texts == column.decidedFor))
        return;
    column.decidedFor = texts;

    const auto format = VoiceVarEntryLAF::columnFormat (texts, someBox->getLookAndFeel().getLabelFont (*someBox),
                                                        startHeight, room);
    for (auto* bar : column.bars)
        if (bar->columnFormat != format)
        {
            bar->columnFormat = format;
            if (auto* barBox = bar->valueBox())
                barBox->repaint();
        }
}
