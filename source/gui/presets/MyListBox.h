#pragma once

#include "gui/presets/MyTableListBoxModel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

// The preset browser's table: four columns over the browser's records, with
// its own model. It paints no background (the browser's shows through) and
// reports a clicked row with its preset's name. Message thread only.
class MyListBox : public juce::TableListBox
{
public:
    explicit MyListBox (std::vector<PresetData>& rows);
    ~MyListBox() override;

    void paint (juce::Graphics&) override;

    std::function<void (juce::String, int)> onRowSelected;
    std::vector<PresetData>& presets;
    std::unique_ptr<MyTableListBoxModel> model;

private:
    void rowClicked (int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyListBox)
};
