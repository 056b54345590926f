/*
 * Connects the table to a model it owns: a click reaches the model, comes back through its
 * callback, moves the highlight and is then reported outward.
 */
#include "gui/presets/MyListBox.h"

MyListBox::MyListBox (std::vector<PresetData>& rows)
    : juce::TableListBox ({}, nullptr),
      presets (rows),
      model (std::make_unique<MyTableListBoxModel> (rows))
{
    setModel (model.get());
    getViewport()->setScrollBarsShown (true, false);
    model->onRowClicked = [this] (int row) { rowClicked (row); };
}

MyListBox::~MyListBox()
{
    // The model is a member and dies before the base class, which must not keep pointing at it.
    setModel (nullptr);
}

void MyListBox::paint (juce::Graphics&)
{
}

void MyListBox::rowClicked (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) presets.size()))
        return;

    model->selectedRow = row;
    if (onRowSelected)
        onRowSelected (presets[(size_t) row].name, row);
    repaint();
}
